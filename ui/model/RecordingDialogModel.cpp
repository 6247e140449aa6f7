#include "ui/model/RecordingDialogModel.h"

#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/SystemHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// A number box as the writer takes it: its leading digits, 0 for none, held within an int.
int ReadRecordingNumber(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX));
}

std::string ReplaceInRecordingName(std::string text, const std::string& from,
                                   const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

RecordingDialogView CRecordingDialogModel::Load(const CConfiguration& options, int captureMode) {
    RecordingDialogView view;
    const bool recordOnly = captureMode == CAPTURE_MODE_RECORD;
    view.noteShown = recordOnly;
    view.reloadShown = recordOnly && options.GetRecordingMaximumFileCount() == 1;
    RecordingDialogFields& fields = view.fields;
    // A bare name is recorded in the recording folder.
    const std::string name = options.GetRecordingFilename();
    fields.fileName =
        name.find('/') == std::string::npos ? options.GetDumpFilesFolder() + name : name;
    fields.vantoraFormat = options.GetRecordingFileVantoraMode();
    fields.fileSize = StrFormat("%d", options.GetRecordingMaximumFileSize());
    fields.fileCount = StrFormat("%d", options.GetRecordingMaximumFileCount());
    fields.bufferSize = StrFormat("%d", options.GetRecordingBufferSize());
    // The box starts cleared, whatever "Auto Replay" holds.
    fields.autoReplay = false;
    return view;
}

std::string CRecordingDialogModel::NameForFormat(const std::string& fileName, bool vantoraFormat) {
    return vantoraFormat ? ReplaceInRecordingName(fileName, ".pcap", ".Vora")
                         : ReplaceInRecordingName(fileName, ".Vora", ".pcap");
}

bool CRecordingDialogModel::ShowsReload(int captureMode, const std::string& fileCount) {
    return captureMode == CAPTURE_MODE_RECORD && fileCount == "1";
}

std::optional<SettingsRefusal> CRecordingDialogModel::Check(const RecordingDialogFields& fields) {
    if (fields.fileName.empty())
        return SettingsRefusal{kFileName, "Filename Error",
                               "The filename field may not be skipped."};
    if (fields.fileSize.empty())
        return SettingsRefusal{kFileSize, "File Size Error",
                               "The File Size Limit Field May Not Be Skipped."};
    if (fields.fileCount.empty())
        return SettingsRefusal{kFileCount, "File Count Error",
                               "The File Count Field May Not Be Skipped."};
    if (fields.bufferSize.empty())
        return SettingsRefusal{kBufferSize, "File Buffer Size",
                               "The Buffer Size Field May Not Be Skipped."};
    return std::nullopt;
}

std::string CRecordingDialogModel::OverwriteQuestion(const std::string& fileName) {
    if (!FileExists(fileName))
        return {};
    return StrFormat("%s already exists:\nDo you want to overwrite it?", fileName.c_str());
}

void CRecordingDialogModel::Store(const RecordingDialogFields& fields, CConfiguration& options) {
    options.SetRecordingFilename(fields.fileName);
    options.SetRecordingFileVantoraMode(fields.vantoraFormat);
    options.SetRecordingMaximumFileSize(ReadRecordingNumber(fields.fileSize));
    const int count = ReadRecordingNumber(fields.fileCount);
    options.SetRecordingMaximumFileCount(count);
    if (count == 1)
        options.SetAutoReplay(fields.autoReplay);
    options.SetRecordingBufferSize(ReadRecordingNumber(fields.bufferSize));
}
