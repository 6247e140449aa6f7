#include "core/Log.h"
#include "core/SystemHelpers.h"
#include "media/AudioQOS.h"
#include "shell/GlobalObjects.h"

#include <cstdio>

// For now the program only proves its log: it opens "Vantora.log" in the working folder, writes
// its banner and a closing line, and ends.
int main() {
    // The process-wide objects exist before anything else runs and go in reverse order.
    BuildGlobalObjects();
    if (!OpenLogFile("Vantora.log", true, LOG_INFO)) {
        std::fprintf(stderr, "Vantora: cannot open the log file Vantora.log\n");
        return 0;
    }
    ConnectPlatformToLog();
    LogOverride("##############################################################################");
    LogOverride("Vantora starting.");
    LogInfo("Log file: %s, level %d (%s)", GetLogFileName().c_str(), GetLogLevel(),
            GetLogLevelName(GetLogLevel()));
    if (!StartSNMPTrapThread()) {
        CloseLogFile();
        return 1;
    }
    // Without the voice-quality library the probe runs on, rating calls without its values.
    StartVoiceQuality();
    StopVoiceQuality();
    StopSNMPTrapThread();
    LogOverride("Vantora closing.");
    CloseLogFile();
    return 0;
}
