#include "media/VQMon.h"

int CVQMon::Lock() {
    m_mutex.lock();
    m_held = true;
    return 1;
}

int CVQMon::Unlock() {
    m_held = false;
    m_mutex.unlock();
    return 1;
}
