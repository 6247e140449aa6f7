#pragma once

#include "ui/model/SettingsRefusal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The fields of the "Logging" page as its controls hold them.
struct LogPageFields {
    std::string logFile;
    int level = 4;      // index in the level list
    bool reset = true;  // "Reset Log File Each Session"
    std::string dump;   // "Dump Statistics every", as h:m:s
    int constraint = 1; // index in the constraint list
    std::string value;  // the value box of the chosen constraint
    bool operator==(const LogPageFields&) const = default;
};

// What the constraint controls show for a kind: hidden for "None", else the labels, the hint
// and the value box, the value taken from the stored option of that kind.
struct LogConstraintView {
    bool visible = false;
    std::string label1;
    std::string label2;
    std::string hint;
    std::string value;
    bool operator==(const LogConstraintView&) const = default;
};

// What storing the page changed that the running program must follow.
struct LogPageChanges {
    bool logFileChanged = false;
    std::string oldLogFile;
    std::string newLogFile;
    bool dumpChanged = false;
    // The roll-over kind or its value: the running log starts the new one.
    bool rollOverChanged = false;
};

// The "Logging" page without its controls: loading, the checks in the page's order, storing.
class CSettingsLogPageModel {
public:
    enum Control : int {
        kLogFile = 1107,
        kBrowse = 1033,
        kLevel = 1109,
        kReset = 1004,
        kDump = 1066,
        kConstraint = 1110,
        kLabel1 = 1112,
        kValue = 1064,
        kLabel2 = 1114,
        kHint = 1115,
    };

    static std::span<const char* const> LevelItems();
    static std::span<const char* const> ConstraintItems();

    static LogPageFields Load(const CConfiguration& options);
    static LogConstraintView ShowConstraint(int kind, const CConfiguration& options);
    // The first field refused, in the page's order (log file, statistics period, the chosen
    // constraint's value); nullopt when every field may be stored.
    static std::optional<SettingsRefusal> Check(const LogPageFields& fields);
    // Stores the checked fields into the options.
    static LogPageChanges Store(const LogPageFields& fields, CConfiguration& options);

    // The question before the log moves to a new file, and the one before a file that is not
    // a log of this program is emptied for it.
    static std::string ChangeLogFileQuestion(const std::string& current, const std::string& next);
    static std::string ReplaceFileQuestion(const std::string& next);
    // Whether the file may be emptied for the log without asking: it does not exist, is empty,
    // or begins as this program's logs begin.
    static bool MayBecomeTheLog(const std::string& path);
    // Closes the open log with its closing banner and opens the new file, emptied, with its
    // opening banner; the level and roll-over of the options.
    static void ReopenLog(const std::string& newFile, const CConfiguration& options);
    // The level and roll-over of the options for the running log, at once.
    static void ApplyToRunningLog(const CConfiguration& options);
    // The level alone (a roll-over that did not change keeps counting).
    static void ApplyLevelToRunningLog(const CConfiguration& options);
};
