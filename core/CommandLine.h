#pragma once

#include <string>
#include <vector>

// What the program was started with. Options are whole words: "-q" is quiet mode, a word
// beginning with "-beacon@" (followed by the daemon's host, ":" and port, and then the daemon's
// instance number as the next word) is station mode under a daemon, and any other word is the
// path of an options file.
struct CCommandLine {
    bool quiet = false;     // "-q"
    bool beacon = false;    // "-beacon@host:port n"
    std::string daemonHost; // empty without "-beacon@"
    int daemonPort = 0;     // 0 when missing or not a port number
    std::string daemonInstanceText;
    int daemonInstance = 0;                  // the decimal value the instance text begins with
    std::string optionsFile;                 // empty when none was given
    std::vector<std::string> unknownOptions; // words beginning with "-" that mean nothing here

    // Quiet mode covers both "-q" and station mode.
    bool IsQuiet() const { return quiet || beacon; }
    bool IsEmpty() const { return !quiet && !beacon && optionsFile.empty(); }

    // From the program's arguments, without the program's own name.
    static CCommandLine FromArguments(const std::vector<std::string>& arguments);
    // From one text: with "-q" or a "-beacon" word in it, the words are taken as arguments;
    // otherwise the whole text, blanks at its ends removed, is the options-file path.
    static CCommandLine FromText(const std::string& text);
};
