#include "bench/replay/ReplayRunFigures.h"

#include "bench/replay/BareReadLoop.h"
#include "bench/replay/CaptureFileCheck.h"
#include "shell/ReplayReport.h"

void PrintRunFigures(std::FILE* out, const CaptureFileFacts& facts, const ReplayFigures& figures) {
    const double perSecond =
        figures.seconds > 0 ? static_cast<double>(figures.framesAnalyzed) / figures.seconds : 0;
    std::fprintf(out, "File: %s\n", ReplayField(figures.path).c_str());
    std::fprintf(out, "Format: %s, %lld bytes\n", CaptureFormatName(facts.format),
                 static_cast<long long>(facts.fileBytes));
    std::fprintf(out, "Frames: %lld\n", static_cast<long long>(figures.framesInFile));
    std::fprintf(out, "Frames imported: %lld\n", static_cast<long long>(figures.framesImported));
    std::fprintf(out, "Frames analyzed: %lld\n", static_cast<long long>(figures.framesAnalyzed));
    const double toLastFrame =
        figures.secondsToLastFrame > 0
            ? static_cast<double>(figures.framesAnalyzed) / figures.secondsToLastFrame
            : 0;
    std::fprintf(out, "Seconds: %.6f\n", figures.seconds);
    std::fprintf(out, "Frames per second: %.0f\n", perSecond);
    std::fprintf(out, "Seconds to the last frame: %.6f\n", figures.secondsToLastFrame);
    std::fprintf(out, "Frames per second to the last frame: %.0f\n", toLastFrame);
    std::fprintf(out, "Peak memory: %lld KiB\n", static_cast<long long>(figures.peakMemoryKiB));
    std::fprintf(out, "Queue peak: %lld frames\n", static_cast<long long>(figures.queuePeak));
    std::fprintf(out, "Calls refused by the limit: %lld\n",
                 static_cast<long long>(figures.callsRefused));
    std::fprintf(out, "Registrations refused by the limit: %lld\n",
                 static_cast<long long>(figures.registrationsRefused));
    std::fprintf(out, "Rogue streams refused by the limit: %lld\n",
                 static_cast<long long>(figures.rogueStreamsRefused));
    std::fprintf(out, "Half-open TCP connections dropped at the limit: %lld\n",
                 static_cast<long long>(figures.halfOpenDroppedAtLimit));
    std::fprintf(out, "Half-open TCP connections dropped by age: %lld\n",
                 static_cast<long long>(figures.halfOpenDroppedByAge));
    std::fprintf(out, "SIP messages malformed: %lld\n",
                 static_cast<long long>(figures.sipMalformed));
    std::fprintf(out, "SIP parse errors: %lld\n", static_cast<long long>(figures.sipParseErrors));
    std::fprintf(out, "SIP messages oversized: %lld\n",
                 static_cast<long long>(figures.sipOversized));
}

void PrintBaselineFigures(std::FILE* out, const ReplayFigures& figures,
                          const BareReadFigures& bare) {
    const double analyzer =
        figures.seconds > 0 ? static_cast<double>(figures.framesAnalyzed) / figures.seconds : 0;
    const double loop = bare.FramesPerSecond();
    std::fprintf(out, "Bare read loop frames: %lld\n", static_cast<long long>(bare.frames));
    std::fprintf(out, "Bare read loop seconds: %.6f\n", bare.seconds);
    std::fprintf(out, "Bare read loop frames per second: %.0f\n", loop);
    std::fprintf(out, "Analyzer share of the bare read loop: %.2f %%\n",
                 loop > 0 ? 100.0 * analyzer / loop : 0);
    std::fprintf(out, "Calls announced: %lld\n", static_cast<long long>(figures.callsAnnounced));
    std::fprintf(out, "Call set-ups per second to the last frame: %.0f\n",
                 figures.secondsToLastFrame > 0
                     ? static_cast<double>(figures.callsAnnounced) / figures.secondsToLastFrame
                     : 0);
    // The system's share is mostly the first touches of the heap's fresh pages: small on most
    // machines, and where it is not, the analysis itself is the user share.
    if (figures.ipThreadSeconds)
        std::fprintf(out, "IP thread seconds: %.2f user, %.2f system\n",
                     figures.ipThreadSeconds->user, figures.ipThreadSeconds->system);
    const ThreadSeconds& loader = figures.loaderThreadSeconds;
    std::fprintf(out, "Loader thread seconds: %.3f user, %.3f system\n", loader.user,
                 loader.system);
    std::fprintf(out, "Loader thread microseconds per frame: %.3f\n",
                 figures.framesImported > 0 ? 1e6 * (loader.user + loader.system) /
                                                  static_cast<double>(figures.framesImported)
                                            : 0);
}
