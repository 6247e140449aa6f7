#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

// The instance archive: at start-up the files this instance's previous run left (its options
// file, the peer trace, its own log files and the summary reports the new run would write over)
// are packed into a ZIP file in the working folder, so that the new run's log and reports do not
// wipe what the last one wrote, even when that run was killed without a chance to close them.
//
// The work is split in two so that no log file is lost while the new log is not yet open:
// WriteInstanceArchive runs before the log opens, logs nothing and reports what it did, for
// start-up to log once the log is open; DeleteArchivedLogs then removes the archived roll-over
// log files. Other instances' files are neither packed nor deleted. Start-up calls both on the
// user-interface thread.

// A file as it was when it went into the archive whole, so that it is deleted only unchanged.
struct ArchivedFile {
    std::string path;
    bool rollOverLog = false; // a numbered log file, deleted once the new log is open
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

struct InstanceArchiveResult {
    // The log file or a report file of a previous run exists, so an archive was due.
    bool attempted = false;
    bool created = false; // the archive was written whole and is named `name`
    std::string name;
    std::vector<ArchivedFile> added; // what the archive holds; empty when it was not created
    // Log texts, for warnings: each file left out (the archive's own "ZIP: Unable to add the
    // file ..." line), and why the archive was not created when it was not.
    std::vector<std::string> problems;

    // Whether the archive holds the file `path` (its log file, say) whole.
    bool Holds(const std::string& path) const;
};

// The archive's name: "instance.<local time %Y%m%d%H%M%S>.data.zip" for instance 1 and
// "instance<n>.<time>.data.zip" for instance n > 1, so that two instances starting in the same
// second cannot collide. A `copy` above 0 goes in before ".data.zip"
// ("instance.<time>.1.data.zip"), for a name that is taken already.
std::string InstanceArchiveName(int instanceNumber, std::time_t startTime, int copy = 0);

// Packs the options file, "PeerTrace.txt" of the working folder, the log file, the log file's
// numbered roll-over files (in number order) and the `reportFiles` (in their order; the report
// manager names those a new session would replace) into a new archive in `workingFolder` named
// for `startTime`, when the log file or one of the report files exists. Report files are packed
// only, never deleted. An existing archive is never replaced: a taken name
// gets the next copy number. A file that is missing, cannot be read, is not a regular file, or
// is the log of a running process is left out. The archive is written under a temporary name
// and appears only once finished; a failed one leaves nothing behind. Writes nothing to the
// log, which is not open yet.
InstanceArchiveResult WriteInstanceArchive(const std::string& workingFolder, int instanceNumber,
                                           const std::string& logFile,
                                           const std::string& optionsFile, std::time_t startTime,
                                           const std::vector<std::string>& reportFiles = {});

// Deletes the roll-over log files that went into a created archive, once the new log is open:
// never `openLogFile` (the file the new log writes), never a file changed since it was packed,
// never one a running process holds. Logs a warning for each one it could not delete; returns
// how many it deleted.
int DeleteArchivedLogs(const InstanceArchiveResult& result, const std::string& openLogFile);
