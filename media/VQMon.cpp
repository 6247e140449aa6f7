#include "media/VQMon.h"

int CVQMon::Lock() {
    m_lock.lock();
    return 1;
}

int CVQMon::Unlock() {
    m_lock.unlock();
    return 1;
}
