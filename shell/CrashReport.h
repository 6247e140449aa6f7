#pragma once

// The crash report. When a thread faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or the program
// aborts (SIGABRT: a failed check, an exception that nothing caught), the handler writes to the
// log what happened, where, and on which thread (by its name in g_ThreadIDs), restarts an
// unattended station when "Reboot Station" is on in quiet mode, and then ends the process by
// the signal's own default action: the exit status still names the signal and a core dump can
// still be taken. Nothing of the orderly shut-down runs, so "Exited Cleanly" stays off and the
// next start warns of the abnormal end.
//
// The report goes to the log only. It runs on an alternate signal stack where the thread has
// one (the calling thread gets one here, every platform Thread brings its own), so a thread
// that has used up its stack is reported too.
//
// Call at start-up, on the main thread, once the log is open (lines written before are lost).
// Calling it again only changes the quiet mode.
void InstallCrashHandler(bool quietMode);
