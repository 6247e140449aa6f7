#include "core/SystemHelpers.h"

#include "core/Log.h"
#include "platform/SystemActions.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <glob.h>
#include <link.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?[") != std::string::npos;
}

bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The local time as "%Y-%m-%d %H:%M:%S", the stamp of the restart notes.
std::string RestartNoteTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

const char* const kEqualsLine = "========================================\n";

struct ExceptionTextEntry {
    std::uint32_t code;
    const char* text;
};

constexpr ExceptionTextEntry kExceptionTexts[] = {
    {EXCEPTION_DATATYPE_MISALIGNMENT,
     "The thread tried to read or write data that is misaligned on hardware that does not "
     "provide alignment. For example, 16-bit values must be aligned on 2-byte boundaries; "
     "32-bit values on 4-byte boundaries, and so on."},
    {EXCEPTION_BREAKPOINT, "A breakpoint was encountered."},
    {EXCEPTION_SINGLE_STEP, "A trace trap or other single-instruction mechanism signaled that "
                            "one instruction has been executed."},
    {EXCEPTION_ACCESS_VIOLATION, "The thread tried to read from or write to a virtual address "
                                 "for which it does not have the appropriate access."},
    {EXCEPTION_IN_PAGE_ERROR,
     "The thread tried to access a page that was not present, and the system was unable to "
     "load the page. For example, this exception might occur if a network connection is lost "
     "while running a program over the network."},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "The thread tried to execute an invalid instruction."},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION,
     "The thread tried to continue execution after a noncontinuable exception occurred."},
    {EXCEPTION_INVALID_DISPOSITION,
     "An exception handler returned an invalid disposition to the exception dispatcher. "
     "Programmers using a high-level language such as C should never encounter this "
     "exception."},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED,
     "The thread tried to access an array element that is out of bounds and the underlying "
     "hardware supports bounds checking."},
    {EXCEPTION_FLT_DENORMAL_OPERAND,
     "One of the operands in a floating-point operation is denormal. A denormal value is one "
     "that is too small to represent as a standard floating-point value."},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "The thread tried to divide a floating-point value by a "
                                   "floating-point divisor of zero."},
    {EXCEPTION_FLT_INEXACT_RESULT, "The result of a floating-point operation cannot be "
                                   "represented exactly as a decimal fraction."},
    {EXCEPTION_FLT_INVALID_OPERATION,
     "This exception represents any floating-point exception not included in this list."},
    {EXCEPTION_FLT_OVERFLOW, "The exponent of a floating-point operation is greater than the "
                             "magnitude allowed by the corresponding type."},
    {EXCEPTION_FLT_STACK_CHECK,
     "The stack overflowed or underflowed as the result of a floating-point operation."},
    {EXCEPTION_FLT_UNDERFLOW, "The exponent of a floating-point operation is less than the "
                              "magnitude allowed by the corresponding type."},
    {EXCEPTION_INT_DIVIDE_BY_ZERO,
     "The thread tried to divide an integer value by an integer divisor of zero."},
    {EXCEPTION_INT_OVERFLOW, "The result of an integer operation caused a carry out of the "
                             "most significant bit of the result."},
    {EXCEPTION_PRIV_INSTRUCTION, "The thread tried to execute an instruction whose operation "
                                 "is not allowed in the current machine mode."},
    {EXCEPTION_STACK_OVERFLOW, "The thread used up its stack."},
};

// Carried through dl_iterate_phdr while looking for the module of an address.
struct ModuleSearch {
    std::uintptr_t address;
    char* fileName;
    std::size_t fileNameSize;
    std::uint32_t* segment;
    std::uintptr_t* offset;
};

void CopyCut(char* out, std::size_t size, const char* text) {
    if (size == 0)
        return;
    std::size_t length = std::strlen(text);
    if (length >= size)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int FindModule(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    std::uint32_t loadNumber = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++loadNumber;
        std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (search->address < start || search->address - start >= header.p_memsz)
            continue;
        // The main program has no name in the loader's list; its link in /proc has it. Read
        // straight into the caller's buffer: a crash handler may run on a small stack.
        const char* name = info->dlpi_name;
        if (name && *name) {
            CopyCut(search->fileName, search->fileNameSize, name);
        } else {
            ssize_t length = readlink("/proc/self/exe", search->fileName, search->fileNameSize - 1);
            search->fileName[length > 0 ? length : 0] = '\0';
        }
        *search->segment = loadNumber;
        *search->offset = search->address - start;
        return 1;
    }
    return 0;
}

} // namespace

const char* const kProgramsToTerminate[3] = {".scr", "ciscovpnautomation.exe", "vpngui.exe"};

bool FileExists(const std::string& nameOrPattern) {
    if (nameOrPattern.empty())
        return false;
    if (!HasWildcard(nameOrPattern)) {
        struct stat status;
        return stat(nameOrPattern.c_str(), &status) == 0;
    }
    std::string pattern = nameOrPattern;
    // "*.*" is the old idiom for "every entry", names without a dot included.
    const std::string everything = "*.*";
    if (pattern.size() >= everything.size() &&
        pattern.compare(pattern.size() - everything.size(), everything.size(), everything) == 0 &&
        (pattern.size() == everything.size() ||
         pattern[pattern.size() - everything.size() - 1] == '/'))
        pattern.resize(pattern.size() - 2);
    // GLOB_PERIOD lets wildcards match a leading dot, so "folder/*" matches the folder's "."
    // entry and tests the folder; GLOB_NOESCAPE keeps a backslash an ordinary character.
    glob_t found{};
    int result = glob(pattern.c_str(), GLOB_NOSORT | GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &found);
    bool any = result == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

bool MakeDirectoryPath(const std::string& path) {
    std::string built;
    size_t position = 0;
    if (!path.empty() && path[0] == '/') {
        built += '/';
        position = 1;
    }
    while (position < path.size()) {
        size_t slash = path.find('/', position);
        size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > position) {
            built.append(path, position, end - position);
            if (!IsDirectory(built) && mkdir(built.c_str(), 0777) != 0 &&
                !(errno == EEXIST && IsDirectory(built)))
                return false;
        }
        if (slash == std::string::npos)
            break;
        if (built.empty() || built.back() != '/')
            built += '/';
        position = slash + 1;
    }
    return true;
}

void CloseScreenSaver() {}

void TerminateListedPrograms(std::FILE* logFile) {
    CloseScreenSaver();
    auto actions = SystemActions::Current();
    std::vector<ProcessEntry> processes = actions->ListProcesses();
    for (const char* text : kProgramsToTerminate) {
        auto match = std::find_if(processes.begin(), processes.end(), [&](const ProcessEntry& p) {
            return LowerCase(p.name).find(text) != std::string::npos;
        });
        if (match == processes.end())
            continue;
        int error = actions->TerminateProcess(match->pid);
        if (!logFile)
            continue;
        if (error == 0)
            std::fprintf(logFile, "%s: Terminated application %c%s%c\n", RestartNoteTime().c_str(),
                         '"', text, '"');
        else
            std::fprintf(logFile,
                         "%s: An error occurred terminating application %c%s%c (error = %d)\n",
                         RestartNoteTime().c_str(), '"', text, '"', error);
    }
}

bool RebootNow() {
    std::FILE* notes = std::fopen("reboot.txt", "a");
    if (notes)
        std::fputs(kEqualsLine, notes);
    TerminateListedPrograms(notes);
    if (notes) {
        std::fprintf(notes, "%s: Rebooting workstation...\n", RestartNoteTime().c_str());
        std::fputs(kEqualsLine, notes);
        std::fclose(notes);
    }
    return SystemActions::Current()->RestartSystem() == 0;
}

const char* GetExceptionText(std::uint32_t code) {
    for (const ExceptionTextEntry& entry : kExceptionTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return "Undocumented error.";
}

std::uint32_t ExceptionCodeOfSignal(int signalNumber, int signalCode) {
    switch (signalNumber) {
    case SIGSEGV:
        return signalCode == SEGV_BNDERR ? EXCEPTION_ARRAY_BOUNDS_EXCEEDED
                                         : EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        // A misaligned access, or a mapped page that cannot be read in (a file cut short
        // under its mapping, a memory error).
        return signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                    : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGTRAP:
        // A breakpoint instruction arrives as TRAP_BRKPT, or as SI_KERNEL on x86; stepping and
        // hardware watch points are single-step traps.
        return signalCode == TRAP_TRACE || signalCode == TRAP_BRANCH || signalCode == TRAP_HWBKPT
                   ? EXCEPTION_SINGLE_STEP
                   : EXCEPTION_BREAKPOINT;
    default:
        return 0;
    }
}

int FaultAccessKind(const void* signalContext) {
#if defined(__x86_64__) || defined(__i386__)
    if (!signalContext)
        return -1;
    // The page-fault error code: bit 1 set for a write, bit 4 for an instruction fetch.
    const auto* context = static_cast<const ucontext_t*>(signalContext);
    auto error = static_cast<unsigned long>(context->uc_mcontext.gregs[REG_ERR]);
    if (error & 0x10)
        return 8;
    return (error & 0x2) ? 1 : 0;
#else
    (void)signalContext;
    return -1;
#endif
}

bool GetModuleOfAddress(const void* address, char* fileName, std::size_t fileNameSize,
                        std::uint32_t* segment, std::uintptr_t* offset) {
    if (!address || !fileName || fileNameSize == 0 || !segment || !offset)
        return false;
    ModuleSearch search{reinterpret_cast<std::uintptr_t>(address), fileName, fileNameSize, segment,
                        offset};
    return dl_iterate_phdr(FindModule, &search) != 0;
}

void ConnectPlatformToLog() {
    UserPrompt::SetLogHook([](const std::string& line) { LogInfo("%s", line.c_str()); });
}
