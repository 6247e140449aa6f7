#pragma once

#include <string>

struct ReportTime;

// The pieces that make a report file's name. Only the file part of a name counts: a dot in a
// folder name is never taken for the extension.

// Puts `part` just before the extension of the file part, or at the end when it has none.
std::string InsertIntoFileName(const std::string& name, const std::string& part);

// The next name to try when a file cannot be created under `name`: the text after the last dot
// of the file part read as a number (0 when it is none), plus one, in at least three digits in
// its place ("CallSummary.txt" -> "CallSummary.001", ".009" -> ".010"). A file part without a
// dot gets ".001" added.
std::string NextNumberedFileName(const std::string& name);

// The name whose extension says the output form `format` (kReportFormat*): ".htm" for HTML,
// ".txt" for fixed-width text and tab-separated, so that a browser or an editor opens the file
// as what it holds. Only the program's own extensions give way (".txt", ".htm" and ".html", in
// any letter case; ".html" stays for HTML); a name with any other extension, or none, is used as
// written.
std::string FileNameInForm(const std::string& name, int format);

// "%02d%02d%02d%02d%02d%02d" of the year within its century, month, day, hour, minute, second.
std::string ReportNameStamp(const ReportTime& time);

// Whether the name is one file name without any folder.
bool IsBareFileName(const std::string& name);

// Whether `path`, an absolute path, lies inside `folder` (an absolute folder) once both are
// read lexically: no "..", no symbolic folder names climb out of it.
bool IsPathInsideFolder(const std::string& path, const std::string& folder);
