#include "core/Log.h"

// Placeholder until the log lands: behaves as "no log open".
std::atomic<bool> DiskWritesStopped{false};

bool OpenLogFile(const std::string&, bool, int) {
    return false;
}
bool CloseLogFile() {
    return false;
}
void LogError(const char*, ...) {}
void LogWarning(const char*, ...) {}
void LogInfo(const char*, ...) {}
void LogDebug(const char*, ...) {}
void LogTrace(const char*, ...) {}
void LogTraceText(const char*) {}
void LogContinuation(const char*, ...) {}
void LogOverride(const char*, ...) {}
void LogNewLine() {}
void SetLogLevel(int) {}
void SetLogConstraint(int, uint32_t) {}
bool MayCreateFile() {
    return !DiskWritesStopped;
}
