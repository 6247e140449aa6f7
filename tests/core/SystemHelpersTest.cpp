#include "core/SystemHelpers.h"

#include "tests/kit/RecordingSystemActions.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

// The text with each local time stamp "YYYY-MM-DD hh:mm:ss" replaced by "<time>".
std::string MaskStamps(const std::string& text) {
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    auto fits = [&](size_t at) {
        if (at + shape.size() > text.size())
            return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            bool digit = std::isdigit(static_cast<unsigned char>(text[at + i])) != 0;
            if (shape[i] == 'd' ? !digit : text[at + i] != shape[i])
                return false;
        }
        return true;
    };
    std::string masked;
    for (size_t at = 0; at < text.size();) {
        if (fits(at)) {
            masked += "<time>";
            at += shape.size();
        } else {
            masked += text[at++];
        }
    }
    return masked;
}

TEST(SystemHelpersTest, FileExistsMatchesNamesAndPatterns) {
    testkit::TempDir dir;
    Touch(dir / "a.txt");
    Touch(dir / "noext");
    Touch(dir / ".hidden");
    Touch(dir / "back\\slash");
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "sub");
    Touch(dir / "sub" / "x.cfg");
    const std::string base = dir.Path().string() + "/";

    struct Case {
        std::string name;
        bool exists;
    };
    const Case cases[] = {
        {"a.txt", true},      {"b.txt", false},       {"empty", true},
        {"empty/*.*", true}, // a folder test, even when the folder is empty
        {"empty/*", true},    {"missing/*.*", false}, {"a.txt/*.*", false}, // a file is no folder
        {"*.txt", true},      {"*.cfg", false},       {"sub/*.cfg", true},
        {"*/x.cfg", true},    {"?oext", true},        {"[ab].txt", true},
        {"[bc].txt", false},  {"*.hidden", true},     {"back\\slash", true},
        {"back\\sla*", true}, // a backslash is a plain character, not an escape
        {"A.TXT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(base + c.name), c.exists) << c.name;
    EXPECT_FALSE(FileExists(""));
}

TEST(SystemHelpersTest, MakeDirectoryPathCreatesEveryMissingLevel) {
    testkit::TempDir dir;
    const std::string base = dir.Path().string();
    EXPECT_TRUE(MakeDirectoryPath(base + "/a/b/"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    EXPECT_TRUE(MakeDirectoryPath(base + "/a/b/")); // all there already
    EXPECT_TRUE(MakeDirectoryPath(base + "//a//c"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "c"));
    EXPECT_TRUE(MakeDirectoryPath(""));
}

TEST(SystemHelpersTest, MakeDirectoryPathStopsAtTheFirstFailure) {
    testkit::TempDir dir;
    Touch(dir / "file");
    EXPECT_FALSE(MakeDirectoryPath((dir / "file" / "deeper" / "still").string()));
    EXPECT_FALSE(fs::exists(dir / "file" / "deeper"));
}

TEST(SystemHelpersTest, MakeDirectoryPathWorksOnRelativePaths) {
    testkit::TempDir dir;
    fs::path previous = fs::current_path();
    fs::current_path(dir.Path());
    bool made = MakeDirectoryPath("Reports/2026/");
    fs::current_path(previous);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(dir / "Reports" / "2026"));
}

TEST(SystemHelpersTest, ExceptionTexts) {
    EXPECT_STREQ(GetExceptionText(0xC0000005), "The thread tried to read from or write to a "
                                               "virtual address for which it does not have the "
                                               "appropriate access.");
    EXPECT_STREQ(GetExceptionText(0xC00000FD), "The thread used up its stack.");
    EXPECT_STREQ(GetExceptionText(0x80000003), "A breakpoint was encountered.");
    EXPECT_STREQ(GetExceptionText(0x80000002),
                 "The thread tried to read or write data that is misaligned on hardware that "
                 "does not provide alignment. For example, 16-bit values must be aligned on "
                 "2-byte boundaries; 32-bit values on 4-byte boundaries, and so on.");
    EXPECT_STREQ(GetExceptionText(0xC0000090),
                 "This exception represents any floating-point exception not included in this "
                 "list.");
    const std::uint32_t known[] = {0x80000002, 0x80000003, 0x80000004, 0xC0000005, 0xC0000006,
                                   0xC000001D, 0xC0000025, 0xC0000026, 0xC000008C, 0xC000008D,
                                   0xC000008E, 0xC000008F, 0xC0000090, 0xC0000091, 0xC0000092,
                                   0xC0000093, 0xC0000094, 0xC0000095, 0xC0000096, 0xC00000FD};
    std::set<std::string> texts;
    for (std::uint32_t code : known) {
        std::string text = GetExceptionText(code);
        EXPECT_NE(text, "Undocumented error.") << std::hex << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(known)); // each code its own text
    for (std::uint32_t code : {0u, 0xC0000001u, 0xE06D7363u, 0xFFFFFFFFu})
        EXPECT_STREQ(GetExceptionText(code), "Undocumented error.");
}

TEST(SystemHelpersTest, SignalsMapToTheMatchingExceptionCodes) {
    struct Case {
        int signal;
        int code;
        std::uint32_t exception;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_ACCERR, EXCEPTION_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_BNDERR, EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
        {SIGBUS, BUS_ADRALN, EXCEPTION_DATATYPE_MISALIGNMENT},
        {SIGBUS, BUS_ADRERR, EXCEPTION_IN_PAGE_ERROR},
        {SIGBUS, BUS_OBJERR, EXCEPTION_IN_PAGE_ERROR},
        {SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION},
        {SIGILL, ILL_ILLOPN, EXCEPTION_ILLEGAL_INSTRUCTION},
        {SIGILL, ILL_PRVOPC, EXCEPTION_PRIV_INSTRUCTION},
        {SIGILL, ILL_PRVREG, EXCEPTION_PRIV_INSTRUCTION},
        {SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_INTOVF, EXCEPTION_INT_OVERFLOW},
        {SIGFPE, FPE_FLTDIV, EXCEPTION_FLT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_FLTOVF, EXCEPTION_FLT_OVERFLOW},
        {SIGFPE, FPE_FLTUND, EXCEPTION_FLT_UNDERFLOW},
        {SIGFPE, FPE_FLTRES, EXCEPTION_FLT_INEXACT_RESULT},
        {SIGFPE, FPE_FLTINV, EXCEPTION_FLT_INVALID_OPERATION},
        {SIGFPE, FPE_FLTSUB, EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
        {SIGFPE, SI_USER, EXCEPTION_FLT_INVALID_OPERATION},
        {SIGTRAP, TRAP_BRKPT, EXCEPTION_BREAKPOINT},
        {SIGTRAP, SI_KERNEL, EXCEPTION_BREAKPOINT},
        {SIGTRAP, TRAP_TRACE, EXCEPTION_SINGLE_STEP},
        {SIGTRAP, TRAP_HWBKPT, EXCEPTION_SINGLE_STEP},
        {SIGABRT, SI_USER, 0},
        {SIGTERM, SI_USER, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionCodeOfSignal(c.signal, c.code), c.exception)
            << "signal " << c.signal << " code " << c.code;
}

// The death tests fault for real and report through the exit code what the handler made of it:
// 10 * access kind + 1 when the signal maps to an access violation.
void ReportFault(int signalNumber, siginfo_t* info, void* context) {
    int kind = FaultAccessKind(context);
    bool violation =
        ExceptionCodeOfSignal(signalNumber, info->si_code) == EXCEPTION_ACCESS_VIOLATION;
    _exit(10 * kind + (violation ? 1 : 0) + 20);
}

void FaultWith(void (*fault)(volatile char*), int protection) {
    struct sigaction action {};
    action.sa_sigaction = ReportFault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);
    long page = sysconf(_SC_PAGESIZE);
    void* memory =
        mmap(nullptr, static_cast<size_t>(page), protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    fault(static_cast<volatile char*>(memory));
    _exit(1);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(SystemHelpersDeathTest, FaultsReportReadOrWrite) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FaultWith([](volatile char* p) { *p = 1; }, PROT_READ),
                testing::ExitedWithCode(10 * 1 + 1 + 20), "");
    EXPECT_EXIT(FaultWith([](volatile char* p) { (void)*p; }, PROT_NONE),
                testing::ExitedWithCode(10 * 0 + 1 + 20), "");
}
#endif

TEST(SystemHelpersTest, TerminateListedProgramsEndsOneProcessPerTextAndLogsEachAttempt) {
    testkit::ScopedSystemActions actions;
    actions->SetProcesses({
        {10, "bash"},
        {11, "VPNGUI.EXE"},
        {12, "vpngui.exe"},
        {13, "photos.scr"},
        {14, "CiscoVpnAutomation.exe"},
        {15, "other.scr"},
    });
    actions->FailTermination(14, 5);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    TerminateListedPrograms(log);
    std::string text = ReadAll(log);
    std::fclose(log);

    EXPECT_EQ(actions->Terminated(), (std::vector<pid_t>{13, 11}));
    EXPECT_EQ(MaskStamps(text),
              "<time>: Terminated application \".scr\"\n"
              "<time>: An error occurred terminating application \"ciscovpnautomation.exe\" "
              "(error = 5)\n"
              "<time>: Terminated application \"vpngui.exe\"\n");
}

TEST(SystemHelpersTest, TerminateListedProgramsWithoutMatchesOrLogWritesNothing) {
    testkit::ScopedSystemActions actions;
    actions->SetProcesses({{10, "bash"}, {11, "vantora"}});
    std::FILE* log = std::tmpfile();
    TerminateListedPrograms(log);
    EXPECT_EQ(ReadAll(log), "");
    std::fclose(log);
    EXPECT_TRUE(actions->Terminated().empty());

    actions->SetProcesses({{12, "vpngui.exe"}});
    TerminateListedPrograms(nullptr);
    EXPECT_EQ(actions->Terminated(), std::vector<pid_t>{12});
}

TEST(SystemHelpersTest, RebootNowNotesTheRestartAndAsksForIt) {
    testkit::TempDir dir;
    std::ofstream(dir / "reboot.txt") << "earlier\n";
    testkit::ScopedSystemActions actions;
    actions->SetProcesses({{20, "vpngui.exe"}});
    fs::path previous = fs::current_path();
    fs::current_path(dir.Path());
    bool requested = RebootNow();
    actions->FailRestart(1);
    bool refused = !RebootNow();
    fs::current_path(previous);

    EXPECT_TRUE(requested);
    EXPECT_TRUE(refused);
    EXPECT_EQ(actions->Restarts(), 1);
    const std::string equals = "========================================\n";
    const std::string once = equals + "<time>: Terminated application \"vpngui.exe\"\n" +
                             "<time>: Rebooting workstation...\n" + equals;
    EXPECT_EQ(MaskStamps(testkit::ReadFile(dir / "reboot.txt")), "earlier\n" + once + once);
}

TEST(SystemHelpersTest, RebootNowRefusedByTheDefaultActions) {
    // Nothing installed: the default is not enabled in tests, so nothing may happen.
    ASSERT_FALSE(SystemActions::IsDefaultEnabled());
    testkit::TempDir dir;
    fs::path previous = fs::current_path();
    fs::current_path(dir.Path());
    bool requested = RebootNow();
    fs::current_path(previous);
    EXPECT_FALSE(requested);
}

int FunctionInThisProgram(int value) {
    return value * 3 + 1;
}

std::string ThisProgram() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

TEST(SystemHelpersTest, ModuleOfAFunctionInThisProgram) {
    char name[4096] = {};
    std::uint32_t segment = 0;
    std::uintptr_t offset = 0;
    auto* address = reinterpret_cast<const char*>(&FunctionInThisProgram);
    ASSERT_TRUE(GetModuleOfAddress(address, name, sizeof name, &segment, &offset));
    EXPECT_EQ(name, ThisProgram());
    EXPECT_GE(segment, 1u);

    // A later address of the same segment: same number, the offset moves with it.
    char laterName[4096] = {};
    std::uint32_t laterSegment = 0;
    std::uintptr_t laterOffset = 0;
    ASSERT_TRUE(
        GetModuleOfAddress(address + 8, laterName, sizeof laterName, &laterSegment, &laterOffset));
    EXPECT_EQ(laterSegment, segment);
    EXPECT_EQ(laterOffset, offset + 8);

    // Code lives in an executable segment: the segment starts below the address.
    Dl_info info{};
    ASSERT_NE(dladdr(address, &info), 0);
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(info.dli_fbase),
              reinterpret_cast<std::uintptr_t>(address) - offset);
}

TEST(SystemHelpersTest, ModuleOfAFunctionInTheCLibrary) {
    // Asked of libc itself: the sanitizers put their own fprintf in front of it.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    void* function = dlsym(libc, "fprintf");
    dlclose(libc);
    ASSERT_NE(function, nullptr);
    char name[4096] = {};
    std::uint32_t segment = 0;
    std::uintptr_t offset = 0;
    ASSERT_TRUE(GetModuleOfAddress(function, name, sizeof name, &segment, &offset));
    EXPECT_NE(std::string(name).find("libc.so"), std::string::npos) << name;
    EXPECT_GE(segment, 1u);
}

TEST(SystemHelpersTest, ModuleOfAnUnmappedAddressLeavesTheOutputsAlone) {
    char name[16] = "unchanged";
    std::uint32_t segment = 77;
    std::uintptr_t offset = 88;
    EXPECT_FALSE(GetModuleOfAddress(reinterpret_cast<const void*>(16), name, sizeof name, &segment,
                                    &offset));
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(segment, 77u);
    EXPECT_EQ(offset, 88u);
}

TEST(SystemHelpersTest, ModuleNameIsCutToTheBuffer) {
    char name[6];
    std::memset(name, 'z', sizeof name);
    std::uint32_t segment = 0;
    std::uintptr_t offset = 0;
    ASSERT_TRUE(GetModuleOfAddress(reinterpret_cast<const void*>(&FunctionInThisProgram), name,
                                   sizeof name, &segment, &offset));
    EXPECT_EQ(std::string(name), ThisProgram().substr(0, 5));
}

} // namespace
