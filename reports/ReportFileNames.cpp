#include "reports/ReportFileNames.h"

#include "platform/StrFormat.h"
#include "reports/ReportFormat.h"

#include <cctype>
#include <filesystem>
#include <string_view>

namespace {

// Where the file part of the name begins.
size_t FilePartStart(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot in the file part, or npos.
size_t ExtensionDot(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < FilePartStart(name))
        return std::string::npos;
    return dot;
}

// Whether the text after the extension's dot is `extension`, in any letter case.
bool HasExtension(const std::string& name, size_t dot, std::string_view extension) {
    const std::string_view actual = std::string_view(name).substr(dot + 1);
    if (actual.size() != extension.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(actual[i])) != extension[i])
            return false;
    }
    return true;
}

} // namespace

std::string FileNameInForm(const std::string& name, int format) {
    const size_t dot = ExtensionDot(name);
    if (dot == std::string::npos)
        return name;
    const bool text = HasExtension(name, dot, "txt");
    const bool html = HasExtension(name, dot, "htm") || HasExtension(name, dot, "html");
    if (format == kReportFormatHtml && text)
        return name.substr(0, dot) + ".htm";
    if (format != kReportFormatHtml && html)
        return name.substr(0, dot) + ".txt";
    return name;
}

std::string InsertIntoFileName(const std::string& name, const std::string& part) {
    const size_t dot = ExtensionDot(name);
    if (dot == std::string::npos)
        return name + part;
    std::string result = name;
    result.insert(dot, part);
    return result;
}

std::string NextNumberedFileName(const std::string& name) {
    const size_t dot = ExtensionDot(name);
    if (dot == std::string::npos)
        return name + ".001";
    // Only digits count; a number too long to matter wraps nowhere, it just stays large.
    long long number = 0;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') {
            number = 0;
            break;
        }
        if (number < 1000000000LL)
            number = number * 10 + (c - '0');
    }
    return name.substr(0, dot + 1) + StrFormat("%03lld", number + 1);
}

std::string ReportNameStamp(const ReportTime& time) {
    return StrFormat("%02d%02d%02d%02d%02d%02d", time.year % 100, time.month, time.day, time.hour,
                     time.minute, time.second);
}

bool IsBareFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool IsPathInsideFolder(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path file = fs::path(path).lexically_normal();
    const fs::path base = fs::path(folder).lexically_normal();
    if (!file.is_absolute() || !base.is_absolute())
        return false;
    const fs::path relative = file.lexically_relative(base);
    if (relative.empty() || relative == ".")
        return false;
    for (const fs::path& element : relative) {
        if (element == "..")
            return false;
    }
    return true;
}
