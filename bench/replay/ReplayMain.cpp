// The replay program: runs one capture file (libpcap, pcapng or native) through the whole
// analyzer, headless and as fast as the analyzer goes, then prints the run's figures and one
// line per call, registration and media stream the analyzer found.
//
// Usage: replay [--log FILE] [--figures] [--max-calls N]
//               [--reports DIR [--report-format N] [--compare-with FILE]] [--detail-texts FILE]
//               [--baseline] [--no-look-ahead] CAPTURE
//   --log FILE      writes the analyzer's debug log (level Info) to FILE
//   --figures       prints the run's figures only, not the lists
//   --max-calls N   follows up to N calls (and registrations) at once, 2N rogue streams
//                   (default 10000, as the program's replay)
//   --reports DIR   writes the summary reports of the run into DIR/Reports, as the program does
//                   with every report selected that finished calls, rogue streams, the session's
//                   totals and the endpoints feed, and the call trace files that DIR/Reports.cfg
//                   asks for into DIR/Trace Files
//   --report-format N
//                   their output form: 0 HTML, 1 fixed-width text, 2 tab-separated (the default)
//   --compare-with FILE
//                   sets each call of the run beside the same call (by Call-ID, or conference
//                   id) in FILE, the Call Summary report another probe wrote in tab-separated
//                   form: one row per pair in the QoS Compare Summary when DIR/Reports.cfg
//                   selects it, side 1 named after CAPTURE, side 2 after FILE
//   --detail-texts FILE
//                   writes into FILE the detail text of every signalling row (RAS, H.225.0,
//                   H.245, SIP) of every call and registration, as the call traces and packet
//                   views show them, in the lists' order (the texts are held until the end)
//   --baseline      also reads the file with a bare libpcap loop after the analysis and prints
//                   its rate beside the analyzer's, and their ratio (libpcap and pcapng files)
//   --no-look-ahead every frame reaches the IP thread as read, its SIP text unparsed: the parse
//                   of SIP datagrams ahead of that thread is left out (to compare outputs, and
//                   to measure what it saves)
// A replay lifts the limits of calls, registrations and rogue streams, as the program's replay
// does; the figures say how many objects a limit refused all the same. The bounds of half-open
// TCP connections stay (the options file of DIR with --reports sets their limit), and the
// figures say how many were dropped. Calls the analyzer has let
// go are kept as their lines only, so a long capture does not hold every call it had.
// Exits 0 after a whole run, 1 when the file cannot be replayed whole (missing, not a capture
// file, truncated, no frames, no IPv4 frame) or the --compare-with file is refused (unreadable,
// not a tab-separated Call Summary report), 2 on a usage error.
#include "bench/replay/BareReadLoop.h"
#include "bench/replay/CaptureFileCheck.h"
#include "bench/replay/ReplayComparison.h"
#include "bench/replay/ReplayRunFigures.h"
#include "capture/FrameLookAhead.h"
#include "capture/IPLayer.h"
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/LimitRefusals.h"
#include "core/Log.h"
#include "core/LostOutputs.h"
#include "core/QueueWriterThread.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "media/AudioQOS.h"
#include "platform/MessageBus.h"
#include "platform/OutputFile.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"
#include "reports/ReportFormat.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "shell/GlobalObjects.h"
#include "shell/Installation.h"
#include "shell/ReplayCollector.h"
#include "shell/ReplayReport.h"
#include "shell/VantoraDoc.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string capture;
    std::string logFile;
    bool figuresOnly = false;
    int maxCalls = CConfiguration::kReplayMaxCalls;
    std::string reportFolder;
    int reportFormat = kReportFormatTab;
    std::string compareWith;
    std::string detailTexts;
    bool baseline = false;
    bool lookAhead = true;
};

// The most calls --max-calls takes: the rogue-stream limit (twice as many) must stay an int.
constexpr long kMostCalls = 100000000;

int Usage() {
    std::fprintf(stderr, "usage: replay [--log FILE] [--figures] [--max-calls N] "
                         "[--reports DIR [--report-format N] [--compare-with FILE]] "
                         "[--detail-texts FILE] [--baseline] [--no-look-ahead] CAPTURE\n");
    return 2;
}

// A whole number from 1 to kMostCalls, nothing else.
bool ParseCallLimit(const char* text, int& limit) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || text[0] == '+' ||
        value < 1 || value > kMostCalls)
        return false;
    limit = static_cast<int>(value);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--log" && i + 1 < argc) {
            options.logFile = argv[++i];
        } else if (argument == "--figures") {
            options.figuresOnly = true;
        } else if (argument == "--max-calls" && i + 1 < argc) {
            if (!ParseCallLimit(argv[++i], options.maxCalls))
                return false;
        } else if (argument == "--reports" && i + 1 < argc) {
            options.reportFolder = argv[++i];
        } else if (argument == "--report-format" && i + 1 < argc) {
            const std::string format = argv[++i];
            if (format != "0" && format != "1" && format != "2")
                return false;
            options.reportFormat = format[0] - '0';
        } else if (argument == "--compare-with" && i + 1 < argc) {
            options.compareWith = argv[++i];
        } else if (argument == "--detail-texts" && i + 1 < argc) {
            options.detailTexts = argv[++i];
        } else if (argument == "--baseline") {
            options.baseline = true;
        } else if (argument == "--no-look-ahead") {
            options.lookAhead = false;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return false;
        } else if (options.capture.empty()) {
            options.capture = argument;
        } else {
            return false;
        }
    }
    // The comparison's rows go into the reports.
    if (!options.compareWith.empty() && options.reportFolder.empty())
        return false;
    return !options.capture.empty();
}

int64_t PeakMemoryKiB() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<int64_t>(usage.ru_maxrss); // KiB on Linux
}

// Notes when the IP thread took its latest frame. The import's own waits around the end of the
// file (a few tenths of a second) would otherwise make a small capture look slow.
class LastFrameWatch {
public:
    explicit LastFrameWatch(std::chrono::steady_clock::time_point& lastFrame)
        : m_thread([&lastFrame](std::stop_token stop) {
              int64_t seen = NetPackets(NetRow::Processed);
              while (!stop.stop_requested()) {
                  std::this_thread::sleep_for(kPoll);
                  const int64_t now = NetPackets(NetRow::Processed);
                  if (now != seen) {
                      seen = now;
                      lastFrame = std::chrono::steady_clock::now();
                  }
              }
          }) {}

private:
    // A millisecond is far finer than any figure the replay prints, and a finer poll takes a
    // core's few percent from the analysis it measures.
    static constexpr auto kPoll = std::chrono::milliseconds(1);
    std::jthread m_thread;
};

// Hands the calls the analyzer has let go to the collector's summaries, from a thread of its own
// as the view lets calls go on its thread in the program: those that said they were over at
// once (a few milliseconds later), any other now and then.
class LetGoSweep {
public:
    explicit LetGoSweep(CReplayCollector& collector)
        : m_thread([&collector](std::stop_token stop) {
              for (int turn = 1; !stop.stop_requested(); ++turn) {
                  std::this_thread::sleep_for(kEndedPoll);
                  collector.SweepEnded();
                  if (turn % kPollsPerFullSweep == 0)
                      collector.SweepLetGo();
              }
          }) {}

private:
    // An ended call held until a sweep keeps its memory that long: with a thousand calls
    // ending a second, a sweep every 200 ms held up to 200 of them past their end, and the
    // peak of calls ending as others start read a fifth more a call than that of as many
    // calls up at once.
    static constexpr auto kEndedPoll = std::chrono::milliseconds(10);
    static constexpr int kPollsPerFullSweep = 20;
    std::jthread m_thread;
};

// The message boxes the analyzer raised: quiet mode answers them unseen, and the replay shows
// their texts on stderr so that nothing goes unnoticed.
class BoxLines {
public:
    void Add(const std::string& line) {
        std::lock_guard lock(m_lock);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines; // guarded by m_lock
};

// The kinds a replay writes: those that finished calls, rogue streams, the session's totals and
// the endpoints feed.
constexpr ReportKind kReplayReports[] = {
    ReportKind::CallSummary,       ReportKind::ErrorSummary,
    ReportKind::WatchSummary,      ReportKind::Cdr,
    ReportKind::RtcpXrSummary,     ReportKind::RogueAudioSummary,
    ReportKind::RogueVideoSummary, ReportKind::SessionSummary,
    ReportKind::EndpointSummary,
};

// The report files of a replay: the selected kinds in `folder`, the Queue Writer thread that
// writes them, and at the end every queued line written and every file closed.
class ReplayReports {
public:
    ReplayReports(const std::string& folder, int format) {
        if (folder.empty())
            return;
        // The settings' defaults and the version the heads print; the folder holds no settings
        // file of its own.
        g_LocalReports.Load(folder + "/Reports.cfg");
        g_LocalReports.SetReportBaseFolder(folder);
        g_LocalReports.SetOverwritePrompt(false);
        for (ReportKind kind : kReplayReports) {
            g_LocalReports.SetReportEnabled(kind, true);
            g_LocalReports.SetReportFormat(kind, format);
        }
        m_started = StartQueueWriterThread(m_writer, g_ActionQueue);
    }
    ~ReplayReports() { Finish(); }
    // Writes out what is queued and stops the writer: the rows of the run are then on disk, or
    // counted as lost.
    void Finish() {
        if (!m_started)
            return;
        m_started = false;
        Drain();
        g_ActionQueue.Stop();
        m_writer.Stop(Thread::kStopTimeout);
    }
    ReplayReports(const ReplayReports&) = delete;
    ReplayReports& operator=(const ReplayReports&) = delete;

    bool Failed(const std::string& folder) const { return !folder.empty() && !m_started; }

private:
    // Waits until the Queue Writer thread has carried out everything queued before: a marker
    // item goes to the tail and tells when it is served.
    void Drain() {
        struct Marker final : ReportManagerActions {
            std::atomic<bool> reached{false};
            void OpenReport(ReportKind, int) override {}
            void WriteReportLine(ReportKind, const std::string&) override {}
            void CloseReport(ReportKind) override {}
            void RestartReportTimer(ReportKind) override {}
            void ResetReportFileName(ReportKind) override { reached.store(true); }
        } marker;
        g_ActionQueue.Put(
            std::make_unique<CActionItem>(CActionItem::kResetReportFileName, &marker));
        while (!marker.reached.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Thread m_writer;
    bool m_started = false;
};

// The --detail-texts file, opened before the run so that a path it cannot write to fails at once.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using DetailTextFile = std::unique_ptr<std::FILE, FileCloser>;

// Writes the detail texts and closes the file; false, said on stderr, when they are not written
// whole.
bool WriteDetailTexts(DetailTextFile file, const std::string& path, const ReplaySummaryList& calls,
                      const ReplaySummaryList& registrations) {
    PrintDetailTextSummaries(file.get(), calls, registrations);
    const bool written = std::ferror(file.get()) == 0;
    if (std::fclose(file.release()) != 0 || !written) {
        std::fprintf(stderr, "replay: cannot write the detail texts to %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // As the program: its reports, traces and captures are not for every user.
    SetOutputUmask();
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();

    CaptureFileFacts facts;
    std::string error;
    if (!CheckCaptureFile(options.capture, facts, error)) {
        std::fprintf(stderr, "replay: %s: %s\n", options.capture.c_str(), error.c_str());
        return 1;
    }
    if (options.baseline && facts.format == CaptureFormat::Native) {
        std::fprintf(stderr, "replay: %s: --baseline reads libpcap and pcapng files only\n",
                     options.capture.c_str());
        return 1;
    }

    // No prompt may wait for an answer: there is nobody to give one.
    UserPrompt::SetQuiet(true);
    auto boxes = std::make_shared<BoxLines>();
    UserPrompt::SetLogHook([boxes](const std::string& line) {
        boxes->Add(line);
        LogInfo("%s", line.c_str());
    });
    if (!options.logFile.empty() && !OpenLogFile(options.logFile, true, LOG_INFO)) {
        std::fprintf(stderr, "replay: cannot open the log file %s\n", options.logFile.c_str());
        return 1;
    }

    DetailTextFile detailTexts;
    if (!options.detailTexts.empty()) {
        detailTexts.reset(std::fopen(options.detailTexts.c_str(), "w"));
        if (!detailTexts) {
            std::fprintf(stderr, "replay: cannot write the detail texts to %s: %s\n",
                         options.detailTexts.c_str(), std::strerror(errno));
            return 1;
        }
    }

    auto collector = std::make_shared<CReplayCollector>();
    if (detailTexts)
        collector->KeepDetailTexts();
    ScopedViewMessageSink sink(collector);
    ReplayFigures figures;
    figures.path = options.capture;
    figures.framesInFile = facts.frames;
    ReplayReports reports(options.reportFolder, options.reportFormat);
    if (reports.Failed(options.reportFolder)) {
        std::fprintf(stderr, "replay: the Queue Writer thread did not start\n");
        return 1;
    }
    ReplayComparison comparison;
    if (!options.compareWith.empty()) {
        g_LocalReports.SetReportFormat(ReportKind::QosCompareSummary, options.reportFormat);
        if (!comparison.Start(options.compareWith, options.capture, error)) {
            std::fprintf(stderr, "replay: %s: %s\n", options.compareWith.c_str(), error.c_str());
            return 1;
        }
        if (comparison.LinesSkipped() > 0)
            std::fprintf(stderr, "replay: %s: %lld lines that are no Call Summary row skipped\n",
                         options.compareWith.c_str(),
                         static_cast<long long>(comparison.LinesSkipped()));
        if (!comparison.ReportSelected())
            std::fprintf(stderr,
                         "replay: %s/Reports.cfg does not select the QoS Compare Summary: the "
                         "comparison writes no rows\n",
                         options.reportFolder.c_str());
    }
    {
        CVantoraDoc doc;
        LetGoSweep sweep(*collector);
        Configuration.SetDefaults();
        // With reports, the files of the run (call traces among them) go into the folders the
        // program makes in its working folder, under DIR.
        if (!options.reportFolder.empty())
            Configuration.Load(std::string(), 1, options.reportFolder);
        Configuration.SetReplayMaxCalls(options.maxCalls);
        RegisterViewConnectionLists();
        // The program's own wiring (the document built it): the same analyzers, sinks and
        // figures as the program, the H.323 decoders among them.
        if (InstallAnalysis() != 0) {
            std::fprintf(stderr, "replay: Unable to initialize ASN.1 Decoder\n");
            return 1;
        }
        ResetCaptureCounters();
        // The Endpoint Summary opens as at the program's start, before the run.
        if (!options.reportFolder.empty())
            doc.OpenEndpointReport();

        EnableFrameLookAhead(options.lookAhead);
        // No progress object: the replay shows no progress and nothing can cancel it.
        const auto begin = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point lastFrame = begin;
        const ThreadSeconds loaderBefore = CallingThreadSeconds();
        {
            LastFrameWatch watch(lastFrame);
            if (facts.format == CaptureFormat::Native)
                doc.ReplayCaptureFile(options.capture, nullptr);
            else
                doc.ImportCaptureFile(options.capture, nullptr);
        }
        const auto end = std::chrono::steady_clock::now();
        const ThreadSeconds loaderAfter = CallingThreadSeconds();
        figures.loaderThreadSeconds = ThreadSeconds{loaderAfter.user - loaderBefore.user,
                                                    loaderAfter.system - loaderBefore.system};
        figures.ipThreadSeconds = NamedThreadSeconds("IPThread");
        doc.StopAnalyzer(false);
        // The endpoints still listed leave their rows as at the program's close.
        if (!options.reportFolder.empty())
            doc.CloseEndpointReport();
        comparison.Finish();

        figures.seconds = std::chrono::duration<double>(end - begin).count();
        figures.secondsToLastFrame = std::chrono::duration<double>(lastFrame - begin).count();
        figures.framesImported = g_CapturedFrames.load();
        figures.framesAnalyzed = NetPackets(NetRow::Processed);
        figures.peakMemoryKiB = PeakMemoryKiB();
        figures.queuePeak = g_IPQueueMaximumSize.load();
        figures.callsRefused = LimitRefusals(RefusingLimit::Calls);
        figures.registrationsRefused = LimitRefusals(RefusingLimit::Registrations);
        figures.rogueStreamsRefused = LimitRefusals(RefusingLimit::RogueStreams);
        figures.halfOpenDroppedAtLimit = ReadCounter(InstanceCounter::ApoHalfOpenDroppedAtLimit);
        figures.halfOpenDroppedByAge = ReadCounter(InstanceCounter::ApoHalfOpenDroppedByAge);
        figures.sipMalformed = ReadStatisticsFigure(StatisticsFigure::SipMessagesMalformed);
        figures.sipParseErrors = ReadStatisticsFigure(StatisticsFigure::SipParseErrors);
        figures.sipOversized = ReadStatisticsFigure(StatisticsFigure::SipMessagesOversized);
        figures.callsAnnounced = static_cast<int64_t>(collector->Count(UM_ADD_CALL));
    }

    reports.Finish();
    const long long rowsLost = LostOutputsInProcess(LostOutput::ReportRows);
    const long long tracesLost = LostOutputsInProcess(LostOutput::TraceFiles);

    for (const std::string& line : boxes->Lines())
        std::fprintf(stderr, "replay: %s\n", line.c_str());
    if (figures.framesImported == 0) {
        // The file held frames (the check above refuses one without), so none was IPv4.
        std::fprintf(stderr,
                     "replay: %s: %lld frames read, none IPv4: the analyzer took no frame from "
                     "the file\n",
                     options.capture.c_str(), static_cast<long long>(facts.frames));
        return 1;
    }

    // Frames the analyzer took but could not look into, as the program's import says too.
    for (const std::string& line : TunnelledFrameLines())
        std::fprintf(stderr, "replay: %s: %s\n", options.capture.c_str(), line.c_str());

    PrintRunFigures(stdout, facts, figures);
    if (options.baseline) {
        // After the analysis: the file is as warm in the page cache for the loop as it was for
        // the loader.
        BareReadFigures bare;
        if (!TimeBareReadLoop(options.capture, bare, error)) {
            std::fprintf(stderr, "replay: %s: no bare read loop: %s\n", options.capture.c_str(),
                         error.c_str());
            return 1;
        }
        PrintBaselineFigures(stdout, figures, bare);
    }
    comparison.PrintFigures(stdout);
    if (!options.figuresOnly || detailTexts) {
        const ReplaySummaryList calls = collector->CallSummaries();
        const ReplaySummaryList registrations = collector->RegistrationSummaries();
        if (!options.figuresOnly) {
            PrintCallSummaries(stdout, calls);
            PrintRegistrationSummaries(stdout, registrations);
            PrintMediaStreamSummaries(stdout, calls, collector->RogueStreams());
        }
        if (detailTexts &&
            !WriteDetailTexts(std::move(detailTexts), options.detailTexts, calls, registrations))
            return 1;
        if (!collector->SummariesWhole() || calls.GetUnread() + registrations.GetUnread() > 0) {
            std::fprintf(stderr, "replay: the lines of some calls that ended could not be kept in "
                                 "the temporary file: the lists lack them\n");
            return 1;
        }
    }
    StopVoiceQuality();
    CloseLogFile();
    if (rowsLost > 0 || tracesLost > 0) {
        std::fprintf(stderr,
                     "replay: %lld report rows and %lld trace files of the run could not be "
                     "written\n",
                     rowsLost, tracesLost);
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
