#pragma once

#include <functional>
#include <string>
#include <vector>

// What the program was started with. Options are whole words: "-q" is quiet mode, a word
// beginning with "-beacon@" (followed by the daemon's host, ":" and port, and then the daemon's
// instance number as the next word) is station mode under a daemon, "-h" or "--help" asks for
// the usage and "--version" for the version. Any other word is a file: a capture file to import
// at start when the caller's test says so (by the file's first bytes), else the options file.
struct CCommandLine {
    bool quiet = false;     // "-q"
    bool beacon = false;    // "-beacon@host:port n"
    bool help = false;      // "-h" or "--help"
    bool version = false;   // "--version"
    std::string daemonHost; // empty without "-beacon@"
    int daemonPort = 0;     // 0 when missing or not a port number
    std::string daemonInstanceText;
    int daemonInstance = 0;                  // the decimal value the instance text begins with
    std::string optionsFile;                 // empty when none was given
    std::string captureFile;                 // empty when none was given
    std::vector<std::string> unknownOptions; // words beginning with "-" that mean nothing here
    std::vector<std::string> extraFiles;     // files beyond one options file and one capture

    // Whether a named file is a capture file.
    using CaptureTest = std::function<bool(const std::string&)>;

    // Quiet mode covers both "-q" and station mode.
    bool IsQuiet() const { return quiet || beacon; }
    // No option and no options file (a capture alone chooses no options).
    bool IsEmpty() const { return !quiet && !beacon && optionsFile.empty(); }
    // What makes the line unusable, as "vantora: " follows it on stderr; "" for a usable line.
    std::string UsageProblem() const;

    // From the program's arguments, without the program's own name. Without a capture test
    // every file is the options file.
    static CCommandLine FromArguments(const std::vector<std::string>& arguments,
                                      const CaptureTest& isCapture = {});
    // From one text: with "-q" or a "-beacon" word in it, the words are taken as arguments;
    // otherwise the whole text, blanks at its ends removed, is the options-file path.
    static CCommandLine FromText(const std::string& text);

    // The text of "vantora --help".
    static const char* UsageText();
};
