#include "shell/CrashReport.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/SystemHelpers.h"
#include "platform/SignalSafeFormat.h"
#include "platform/SignalStack.h"
#include "platform/ThreadIDs.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <new>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

// Everything the handler calls is safe in a signal handler (the log's crash line, the
// signal-safe formatter, atomics, the registry's lock-free lookup) with two exceptions: the
// module search walks the loader's list under the loader's own lock, and the restart of the
// station is a program run like any other. A watchdog alarm ends the process should either
// hang.

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// An abort has no processor fault behind it. It reads as the code that the system the
// report was first written for gives a program that ends itself (STATUS_FATAL_APP_EXIT), with
// a text of ours, as the table of processor faults has none for it.
constexpr std::uint32_t kFatalAppExit = 0x40000015u;
constexpr const char* kFatalAppExitText =
    "The program ended itself (abort): a failed check, or an exception that nothing caught.";

// The record flags: 0 when the faulting instruction could be resumed by a handler that mends
// its cause, 1 (non-continuable) when nothing can resume: an abort or a signal sent on purpose.
constexpr std::uint32_t kContinuable = 0;
constexpr std::uint32_t kNonContinuable = 1;

// Time the report, and the restart after it, may take before the process is ended anyway.
constexpr unsigned kReportTimeLimitSeconds = 30;

std::atomic<bool> g_quietMode{false};
// The thread writing the report; 0 while none is.
std::atomic<pid_t> g_reportingThread{0};

// What the report says of one exception: the fields of the original system's exception record,
// filled from what Linux hands a signal handler.
struct ExceptionRecord {
    std::uint32_t code = 0;
    const char* text = "";
    std::uint32_t flags = kNonContinuable;
    std::uintptr_t address = 0;
    int parameterCount = 0;
    long accessKind = 0;            // first parameter: 0 read, 1 write, 8 execute
    std::uintptr_t dataAddress = 0; // second parameter: the address that could not be reached
    const void* information = nullptr;
    std::uintptr_t next = 0;
};

void CrashLine(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CrashLine(int kind, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    SignalSafeFormatV(text, sizeof text, format, args);
    va_end(args);
    LogCrashLine(kind, text);
}

unsigned long AsNumber(std::uintptr_t value) {
    return static_cast<unsigned long>(value);
}
unsigned long AsNumber(const void* pointer) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::uintptr_t InstructionAddress([[maybe_unused]] const siginfo_t* info,
                                  const ucontext_t* context) {
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(context->uc_mcontext.pc);
#else
    (void)context;
    // Without the context, the faults that name an instruction give its address.
    bool namesInstruction = info->si_signo == SIGILL || info->si_signo == SIGFPE;
    return namesInstruction ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
#endif
}

ExceptionRecord RecordOfSignal(int signalNumber, const siginfo_t* info, const ucontext_t* context) {
    // The kernel gives its own faults a positive code; kill, tgkill and abort's raise do not.
    bool fromProcessor = info->si_code > 0;
    ExceptionRecord record;
    if (signalNumber == SIGABRT) {
        record.code = kFatalAppExit;
        record.text = kFatalAppExitText;
    } else {
        record.code = ExceptionCodeOfSignal(signalNumber, info->si_code);
        record.text = GetExceptionText(record.code);
    }
    record.flags = fromProcessor ? kContinuable : kNonContinuable;
    record.address = InstructionAddress(info, context);
    record.information = info;
    bool unreachableData =
        record.code == EXCEPTION_ACCESS_VIOLATION || record.code == EXCEPTION_IN_PAGE_ERROR;
    if (fromProcessor && unreachableData) {
        record.parameterCount = 2;
        record.accessKind = FaultAccessKind(context);
        record.dataAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
    }
    return record;
}

void WriteBanner() {
    const char* const stars64 = "****************************************************************";
    LogCrashLine(LOG_ERROR, "");
    LogCrashLine(LOG_ERROR, stars64);
    LogCrashLine(LOG_ERROR, stars64 + 1);
    LogCrashLine(LOG_ERROR, "**  Probe Critical Error Handler: An exception has occured.   **");
    LogCrashLine(LOG_ERROR, stars64);
    LogCrashLine(LOG_ERROR, stars64);
    LogCrashLine(LOG_ERROR, "");
}

const char* TypeOfFlags(std::uint32_t flags) {
    switch (flags) {
    case kContinuable:
        return "continuable";
    case kNonContinuable:
        return "non-continuable";
    default:
        return "undocumented type";
    }
}

void WriteParameterInfo(const ExceptionRecord& record, const char* indent) {
    bool unreachableData =
        record.code == EXCEPTION_ACCESS_VIOLATION || record.code == EXCEPTION_IN_PAGE_ERROR;
    if (!unreachableData) {
        CrashLine(LOG_ERROR, "%sException Info:     %s", indent,
                  "Undocumented error with parameters.");
        return;
    }
    const char* what = nullptr;
    switch (record.accessKind) {
    case 0:
        what = "An attempt was made to read from inaccessible data at address";
        break;
    case 1:
        what = "An attempt was made to write to inaccessible data at address";
        break;
    case 8:
        what = "The thread causes a user-mode data execution prevention (DEP) violation at "
               "address";
        break;
    default:
        CrashLine(LOG_ERROR, "%sException Info:     %s (%d)", indent,
                  "Undocumented code in information array", static_cast<int>(record.accessKind));
        return;
    }
    CrashLine(LOG_ERROR, "%sException Info:     %s %08lx.", indent, what,
              AsNumber(record.dataAddress));
}

// Addresses print at least eight digits, as they always have, and in full when they need more:
// a 64-bit address is never cut to its low half.
void WriteRecord(const ExceptionRecord& record, const char* indent) {
    CrashLine(LOG_ERROR, "%sException Code:     0x%08x", indent, record.code);
    CrashLine(LOG_ERROR, "%sException Text:     %s", indent, record.text);
    CrashLine(LOG_ERROR, "%sException Flags:    %d", indent, static_cast<int>(record.flags));
    CrashLine(LOG_ERROR, "%sException Type:     %s", indent, TypeOfFlags(record.flags));

    char module[PATH_MAX] = "";
    std::uint32_t segment = 0;
    std::uintptr_t offset = 0;
    GetModuleOfAddress(reinterpret_cast<const void*>(record.address), module, sizeof module,
                       &segment, &offset);
    CrashLine(LOG_ERROR, "%sException Address:  0x%08lx %02x:%08lx %s", indent,
              AsNumber(record.address), segment, AsNumber(offset), module);

    CrashLine(LOG_ERROR, "%sException Params:   %d", indent, record.parameterCount);
    CrashLine(LOG_ERROR, "%sException Info:     0x%08lx", indent, AsNumber(record.information));
    if (record.parameterCount > 0)
        WriteParameterInfo(record, indent);
    CrashLine(LOG_ERROR, "%sException Record:   0x%08lx", indent, AsNumber(record.next));
}

void WriteThread() {
    pid_t threadId = gettid();
    LogCrashLine(LOG_OVERRIDE, "");
    CrashLine(LOG_ERROR, "  ThreadID: %d, Name: %s", static_cast<int>(threadId),
              g_ThreadIDs.Lookup(static_cast<std::uint32_t>(threadId)));
    LogCrashLine(LOG_OVERRIDE, "");
}

// The registers in the shapes of the 32-bit report, widened to the 64-bit ones.
void WriteRegisters(const ucontext_t* context) {
    LogCrashLine(LOG_ERROR, "  Registers:");
#if defined(__x86_64__)
    const greg_t* r = context->uc_mcontext.gregs;
    auto value = [r](int index) { return static_cast<unsigned long long>(r[index]); };
    struct Named {
        const char* format;
        int index;
    };
    constexpr Named kGeneral[] = {
        {"  RAX:%016llx", REG_RAX}, {"  RBX:%016llx", REG_RBX}, {"  RCX:%016llx", REG_RCX},
        {"  RDX:%016llx", REG_RDX}, {"  RSI:%016llx", REG_RSI}, {"  RDI:%016llx", REG_RDI},
        {"  R8: %016llx", REG_R8},  {"  R9: %016llx", REG_R9},  {"  R10:%016llx", REG_R10},
        {"  R11:%016llx", REG_R11}, {"  R12:%016llx", REG_R12}, {"  R13:%016llx", REG_R13},
        {"  R14:%016llx", REG_R14}, {"  R15:%016llx", REG_R15},
    };
    for (const Named& named : kGeneral)
        CrashLine(LOG_ERROR, named.format, value(named.index));
    // The segment selectors come packed: CS, GS, FS and (on kernels that save it) SS. The data
    // segments DS and ES are not saved on 64-bit Linux, where they never change.
    unsigned long long selectors = value(REG_CSGSFS);
    unsigned cs = selectors & 0xffff;
    unsigned gs = (selectors >> 16) & 0xffff;
    unsigned fs = (selectors >> 32) & 0xffff;
    unsigned ss = (selectors >> 48) & 0xffff;
    CrashLine(LOG_ERROR, "  CS:RIP:%04x:%016llx", cs, value(REG_RIP));
    CrashLine(LOG_ERROR, "  SS:RSP:%04x:%016llx  RBP:%016llx", ss, value(REG_RSP), value(REG_RBP));
    CrashLine(LOG_ERROR, "  FS:%04X  GS:%04X", fs, gs);
    CrashLine(LOG_ERROR, "  Flags:%08llx", value(REG_EFL));
#elif defined(__aarch64__)
    const mcontext_t& m = context->uc_mcontext;
    for (int i = 0; i < 31; ++i)
        CrashLine(LOG_ERROR, "  X%d:%s%016llx", i, i < 10 ? " " : "",
                  static_cast<unsigned long long>(m.regs[i]));
    CrashLine(LOG_ERROR, "  SP:%016llx", static_cast<unsigned long long>(m.sp));
    CrashLine(LOG_ERROR, "  PC:%016llx", static_cast<unsigned long long>(m.pc));
    CrashLine(LOG_ERROR, "  Flags:%08llx", static_cast<unsigned long long>(m.pstate));
#else
    (void)context;
    LogCrashLine(LOG_ERROR, "  (not read on this processor)");
#endif
    LogCrashLine(LOG_ERROR, "");
}

// A report that hangs (the loader's lock held by a stopped thread, a restart that never
// returns) must not keep a dead probe alive: the alarm's default action ends the process.
void StartWatchdog() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(kReportTimeLimitSeconds);
}

// Ends the process as the signal would have without the handler.
void EndWithDefaultAction(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    raise(signalNumber);
    // The signal waits, blocked while its handler runs; let it in now rather than returning
    // into the state that crashed.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Still here: a processor fault returns to its instruction and faults again, now fatally.
}

// Another thread's crash while the report is written: its report would be interleaved and cut
// short by the first one's end, so it waits for that end.
[[noreturn]] void WaitForTheReportInProgress() {
    for (;;) {
        struct timespec pause = {1, 0};
        nanosleep(&pause, nullptr);
    }
}

void ExceptionHandler(int signalNumber, siginfo_t* info, void* rawContext) {
    pid_t self = gettid();
    pid_t none = 0;
    if (!g_reportingThread.compare_exchange_strong(none, self)) {
        // A crash inside the report itself (or an abort it caused) must not start another.
        if (none == self) {
            EndWithDefaultAction(signalNumber);
            return;
        }
        WaitForTheReportInProgress();
    }
    StartWatchdog();
    const auto* context = static_cast<const ucontext_t*>(rawContext);

    WriteBanner();
    // A signal carries one exception, so the chain has one record at the first indent.
    WriteRecord(RecordOfSignal(signalNumber, info, context), "  ");
    WriteThread();
    WriteRegisters(context);

    if (g_quietMode.load(std::memory_order_relaxed) && Configuration.GetRebootStation()) {
        LogCrashLine(LOG_ERROR, "ExceptionHandler: Rebooting ...");
        RebootNow();
    }
    EndWithDefaultAction(signalNumber);
}

} // namespace

void InstallCrashHandler(bool quietMode) {
    g_quietMode.store(quietMode, std::memory_order_relaxed);
    // The main thread's alternate stack lives as long as the process: it is never destroyed,
    // so a crash in the exit's own handlers still has it. It lives in storage of the program's
    // own rather than on the heap: a pointer that nothing reads is optimised away, and the leak
    // checker would find the heap block that nothing points to at every exit.
    alignas(SignalStack) static unsigned char mainThreadStackStorage[sizeof(SignalStack)];
    static const bool mainThreadStackMade = (new (mainThreadStackStorage) SignalStack, true);
    (void)mainThreadStackMade;

    struct sigaction action {};
    action.sa_sigaction = ExceptionHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While the report is written, a second fault of the same thread is not delivered to the
    // handler again: the kernel ends the process instead.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCrashSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kCrashSignals)
        sigaction(signalNumber, &action, nullptr);
}
