#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Operating-system services for the rest of the system: file and folder tests, the restart of
// an unattended workstation, and the texts and module positions of the crash report. Ending
// programs and restarting go through SystemActions (platform/SystemActions.h), which does
// nothing until it is enabled.

// Whether a file or folder matches `nameOrPattern`. The last part of the name may hold the
// wildcards * ? and [...]; "folder/*" and "folder/*.*" test that the folder exists, as they
// always match its "." entry. Matching is case-sensitive, as the file system is.
bool FileExists(const std::string& nameOrPattern);

// Creates each missing folder along `path` ('/'-separated, absolute or relative). True when
// all exist afterwards; stops at the first that cannot be created and returns false.
bool MakeDirectoryPath(const std::string& path);

// No screen saver of ours runs on a probe's Linux desktop, so there is nothing to close; kept
// so the restart sequence reads as it does everywhere else.
void CloseScreenSaver();

// The texts, lower case, of the programs ended before a restart: screen savers and the
// programs of a VPN client.
extern const char* const kProgramsToTerminate[3];

// Ends, for each listed text in turn, the first running process whose lower-cased file name
// contains it. With a log file, writes one line per attempt:
// "<time>: Terminated application "<text>"" or
// "<time>: An error occurred terminating application "<text>" (error = <errno>)".
void TerminateListedPrograms(std::FILE* logFile);

// Notes the restart in "reboot.txt" (current folder), ends the listed programs and asks the
// system to restart. False when the restart was refused (always while SystemActions is not
// enabled); when it is accepted the machine goes down shortly.
bool RebootNow();

// The crash report's names for the processor faults (the usual exception codes).
enum ExceptionCode : std::uint32_t {
    EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u,
    EXCEPTION_BREAKPOINT = 0x80000003u,
    EXCEPTION_SINGLE_STEP = 0x80000004u,
    EXCEPTION_ACCESS_VIOLATION = 0xC0000005u,
    EXCEPTION_IN_PAGE_ERROR = 0xC0000006u,
    EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du,
    EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025u,
    EXCEPTION_INVALID_DISPOSITION = 0xC0000026u,
    EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu,
    EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du,
    EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu,
    EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu,
    EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u,
    EXCEPTION_FLT_OVERFLOW = 0xC0000091u,
    EXCEPTION_FLT_STACK_CHECK = 0xC0000092u,
    EXCEPTION_FLT_UNDERFLOW = 0xC0000093u,
    EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u,
    EXCEPTION_INT_OVERFLOW = 0xC0000095u,
    EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u,
    EXCEPTION_STACK_OVERFLOW = 0xC00000FDu,
};

// The crash report's text for an exception code; "Undocumented error." for any other code.
const char* GetExceptionText(std::uint32_t code);

// The exception code that matches a fatal signal and its si_code (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP), so a crash here reads like one anywhere else; 0 for any other signal.
std::uint32_t ExceptionCodeOfSignal(int signalNumber, int signalCode);

// How a SIGSEGV's faulting access was made, from the signal handler's context, in the terms of
// the crash report's information array: 0 read, 1 write, 8 instruction fetch; -1 unknown.
// Safe to call inside a signal handler.
int FaultAccessKind(const void* signalContext);

// The module (executable or shared library) that holds `address`: its file name into
// `fileName` (cut to fit, always terminated), the 1-based number of its loadable ELF segment
// (PT_LOAD, in program-header order) holding the address, and the offset within that segment.
// False, with the outputs untouched, when no loaded module holds the address. Allocates
// nothing, so a crash handler may call it.
bool GetModuleOfAddress(const void* address, char* fileName, std::size_t fileNameSize,
                        std::uint32_t* segment, std::uintptr_t* offset);

// Routes the platform layer's log lines (message boxes answered unattended) into the log.
void ConnectPlatformToLog();
