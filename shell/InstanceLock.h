#pragma once

#include <string>
#include <vector>

// This probe's instance number among the probes that share a working folder: the lowest number
// whose lock file, "Vantora.<number>.lock" in that folder, no running probe holds. The number
// picks the options section and the default names of the instance's own files.
//
// The claim is an flock on an open descriptor, so the kernel lets it go when the process ends
// however it ends, and the next start takes the number of a probe that crashed. Lock files are
// never deleted: a file unlinked while another probe has it open would let two probes hold the
// same number. The holder writes its process id into its file for people to read.
//
// Used by start-up on the user-interface thread only.
class CInstanceLock {
public:
    // The numbers tried; a folder shared by more probes than this is a configuration fault.
    static constexpr int kMaxInstances = 999;

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Claims the lowest free number in `folder` ("" is the current folder) and holds it until
    // Release or the end of the process; a number already held by this object is let go first.
    // 0 when no lock file can be held in the folder at all (a missing or read-only folder, a file
    // system without locks): GetError, and `error` when given, say why.
    int Acquire(const std::string& folder, std::string* error = nullptr);
    // The number held, 0 when none.
    int Number() const { return m_number; }
    // Lets the number go. The lock file stays, emptied.
    void Release();

    // The lock file now held, "" when none.
    const std::string& GetPath() const { return m_path; }
    // Why the last Acquire returned 0.
    const std::string& GetError() const { return m_error; }
    // Lock files the last Acquire would not use (a symbolic link, a folder or a hard link
    // planted under the name), one text each: their numbers are taken as not free.
    const std::vector<std::string>& GetPassedOver() const { return m_passedOver; }

    // The lock file of instance `number` in `folder`.
    static std::string LockFileName(const std::string& folder, int number);

private:
    enum class Attempt { Held, Busy, PassedOver, Failed };
    int Claim(const std::string& folder);
    Attempt TryClaim(const std::string& path);
    void WriteProcessId();

    int m_fd = -1;
    bool m_writable = false; // the file is open for writing, so it can carry the process id
    int m_number = 0;
    std::string m_path;
    std::string m_error;
    std::vector<std::string> m_passedOver;
};

// flock(2), tried again when a signal interrupts it.
int FlockRetrying(int fd, int operation);
