#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

// One running process as the system's helpers see it.
struct ProcessEntry {
    pid_t pid = 0;
    std::string name; // the executable's file name, without its folder
};

// The actions on the workstation itself that the system may take unattended: ending listed
// programs, restarting the machine before a reboot and setting the system clock. Everything that
// would touch other processes or the machine goes through this seam, so tests put a recording
// double in its place and nothing destructive can happen by accident.
//
// The installed default does nothing until it is enabled: it lists no process, terminates none,
// refuses to restart and leaves the clock alone. No action ever runs a shell line.
class SystemActions {
public:
    virtual ~SystemActions() = default;

    virtual std::vector<ProcessEntry> ListProcesses() = 0;
    // Ends the process at once. 0 on success, else the system's error number.
    virtual int TerminateProcess(pid_t pid) = 0;
    // Asks the system to restart now. 0 when the request was accepted, else an error number.
    virtual int RestartSystem() = 0;
    // Sets the system clock (UTC). 0 when it was set, else an error number.
    virtual int SetSystemClock(const timespec& utc) = 0;

    // The actions in force (the default unless a replacement is installed).
    static std::shared_ptr<SystemActions> Current();
    // Installs a replacement (null puts the default back) and returns the one it replaces.
    static std::shared_ptr<SystemActions> Install(std::shared_ptr<SystemActions> actions);
    // Lets the default act for real (the options switch this on where a reboot is wanted).
    static void EnableDefault(bool enable);
    static bool IsDefaultEnabled();
};
