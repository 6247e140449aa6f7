#include "core/Queue.h"

#include "core/Log.h"

CIPQueue g_IPQueue("IP Queue");
std::atomic<bool> g_InputPaused{false};

void ReportQueueLockTimeout(const std::string& queueName, const char* operation) {
    LogError("CQueue::%s: could not lock the queue '%s'.", operation, queueName.c_str());
}
