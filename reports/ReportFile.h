#pragma once

#include <string>

// One report file open for writing. Writes go straight to the file (no buffer to flush), so a
// line is on disk, or its error known, when Write returns: a process killed at any moment
// leaves every row written so far. A text that cannot be written whole (a full disk) is taken
// out again, so that the file holds whole rows only and later ones are not run into it.
class ReportFile {
public:
    // Creates the file, emptying one that exists, or refusing it when `exclusive`.
    // On failure IsOpen() is false and Error() holds the system's error number.
    ReportFile(const std::string& path, bool exclusive);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Error() const { return m_error; }
    // 0 when the whole text was written, else the system's error number.
    int Write(const std::string& text);
    // 0 when the file was closed cleanly (its last data reached the disk), else the error.
    int Close();

private:
    // Takes the last `count` bytes written back off the end of the file.
    void Unwrite(size_t count);

    int m_fd = -1;
    int m_error = 0;
};
