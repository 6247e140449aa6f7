#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

// What a load found of the settings file it read.
//
//   Read        the file was there and every entry of it made sense.
//   Missing     there is no file of the name: a first start, the defaults stand.
//   Unreadable  something is there but cannot be read (no permission, a folder or a pipe in
//               its place, a link loop, far too large): the defaults stand.
//   Malformed   the file was read but holds binary data, damaged lines or numbers that are
//               not numbers: what it could not give takes its default.
enum class LoadStatus { Read, Missing, Unreadable, Malformed };

// An unreadable or damaged file still holds the operator's settings, which the defaults the
// record fell back to must not replace.
inline bool IsKeptFromSaves(LoadStatus status) {
    return status == LoadStatus::Unreadable || status == LoadStatus::Malformed;
}

// The whole of a settings file, or why there is none.
struct SettingsFileText {
    LoadStatus status = LoadStatus::Missing; // Read, Missing or Unreadable
    std::string text;
    std::string reason; // why it is unreadable
};

// Reads a settings file whole without ever waiting: a pipe or a device in the file's place is
// refused, not opened for a read that would block start-up.
SettingsFileText ReadSettingsFile(const std::string& path);

// The number (from 1) of the first line that holds a NUL or another control character than a
// tab, a carriage return or a form feed: no settings file an operator typed looks like that.
// 0 when there is none.
size_t FindBinaryLine(std::string_view text);

// A line's text as a message quotes it: cut to a readable length.
std::string QuotedLine(std::string_view line);

// The line a load writes about its file, "" when the file was read cleanly. `fileKind` names
// the file for the operator ("The options file"); `detail` is the reason or the first damage.
std::string LoadProblemLine(LoadStatus status, const char* fileKind, const std::string& path,
                            const std::string& detail);

// The line a save writes when it refuses to replace a file its record could not load.
std::string KeptFileLine(const char* what, const std::string& path);

// What the last load of one settings file found, kept with the record that it filled, so that
// a later save can tell whether it may replace the file.
//
// A record whose load found its file unreadable or damaged keeps that file from its saves: the
// saves that run on their own (start-up, shut-down, the analyzer start) would otherwise write
// the defaults over the operator's settings. A settings dialog closed with OK is the operator
// choosing the settings now held, so it calls Clear before it saves, and the file is replaced.
// Safe from any thread.
class CSettingsFileState {
public:
    void Set(LoadStatus status, const std::string& path, std::string problem);
    // The operator chose the settings held now: saves may replace the file again.
    void Clear();

    LoadStatus GetStatus() const;
    // The load's line for the log, "" after a clean read. A missing file has one as well.
    std::string GetProblem() const;
    // Whether a save to `path` must leave that file as it is.
    bool KeepsFile(const std::string& path) const;

private:
    mutable std::mutex m_mutex;
    LoadStatus m_status = LoadStatus::Read; // guarded by m_mutex, like the two below
    std::string m_path;
    std::string m_problem;
};

// Logs a load's problem line once: an error for an unreadable or damaged file, information for
// a missing one, nothing for a clean read.
void LogLoadProblem(LoadStatus status, const std::string& problem);
