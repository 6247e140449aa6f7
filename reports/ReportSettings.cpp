// The reports settings file: what the operator chose for every kind, and the report options.
#include "reports/ReportManager.h"

#include "core/Configuration.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportKindState.h"
#include "reports/ReportKinds.h"

namespace {

// Texts of the file are read into buffers of this size.
constexpr size_t kTextBuffer = 255;

std::string FileNameKey(const ReportKindInfo& info) {
    return std::string(info.name) + " Filename";
}

} // namespace

int CReportManager::Load() {
    return Load(Configuration.GetReportsFile());
}

int CReportManager::Save() {
    return Save(Configuration.GetReportsFile());
}

bool CReportManager::AcceptSettingsFileName(ReportKind kind, const std::string& name) const {
    // A bare name goes into the report folder; a full name must already lie inside it. Anything
    // else (another folder, "..", a name relative to wherever the program was started) would
    // let the settings file write reports over files outside it.
    if (IsBareFileName(name) || IsPathInsideFolder(name, GetReportDirectory()))
        return true;
    LogError("Reports: The %s File Name '%s' Lies Outside The Report Folder %s And Is Ignored",
             ReportKindOf(kind).name, name.c_str(), GetReportDirectory().c_str());
    return false;
}

int CReportManager::Load(const std::string& path) {
    {
        std::lock_guard guard(m_namesMutex);
        m_version = kVersionText;
    }
    CIniFile ini(path);
    ini.Open();
    ReadSettings(ini);
    ini.Close();

    const LoadStatus status = ini.GetLoadStatus();
    const std::string problem =
        LoadProblemLine(status, "Reports: The reports settings file", path, ini.GetLoadProblem());
    LogLoadProblem(status, problem);
    m_loadState.Set(status, path, problem);
    return 1;
}

void CReportManager::ReadSettings(CIniFile& ini) {
    ini.SetSection(GetSectionName("Reports"));
    for (ReportKind kind : kAllReportKinds)
        SetReportEnabled(kind, ini.GetBool(ReportKindOf(kind).name, IsReportEnabled(kind)));
    m_callTrace.store(ini.GetBool("Call Trace", m_callTrace.load()));
    m_errorTrace.store(ini.GetBool("Error Trace", m_errorTrace.load()));
    m_watchTrace.store(ini.GetBool("Watch Trace", m_watchTrace.load()));
    m_callTraceHexDump.store(ini.GetBool("Call Trace Hex Dump", m_callTraceHexDump.load()));
    m_errorTraceHexDump.store(ini.GetBool("Error Trace Hex Dump", m_errorTraceHexDump.load()));
    m_watchTraceHexDump.store(ini.GetBool("Watch Trace Hex Dump", m_watchTraceHexDump.load()));

    ini.SetSection(GetSectionName("Formats"));
    for (ReportKind kind : kAllReportKinds)
        SetReportFormat(kind, ini.GetCheckedInt(ReportKindOf(kind).name, GetReportFormat(kind)));

    ini.SetSection(GetSectionName("Files"));
    for (ReportKind kind : kAllReportKinds) {
        std::string held;
        {
            std::lock_guard guard(m_namesMutex);
            held = State(kind).configuredName;
        }
        std::string name;
        ini.GetString(FileNameKey(ReportKindOf(kind)), name, held, kTextBuffer);
        if (name != held && AcceptSettingsFileName(kind, name))
            SetReportFileName(kind, name);
    }

    ini.SetSection(GetSectionName("Constraints"));
    for (ReportKind kind : kAllReportKinds)
        SetReportConstraint(kind,
                            ini.GetCheckedInt(std::string(ReportKindOf(kind).name) + " Constraint",
                                              GetReportConstraint(kind)));
    for (ReportKind kind : kAllReportKinds)
        SetReportSizeConstraint(
            kind, ini.GetCheckedInt(std::string(ReportKindOf(kind).name) + " Size Constraint (mb)",
                                    GetReportSizeConstraint(kind)));
    for (ReportKind kind : kAllReportKinds)
        SetReportPeriodConstraint(
            kind, ini.GetCheckedInt(std::string(ReportKindOf(kind).name) + " Period Constraint",
                                    GetReportPeriodConstraint(kind)));
    for (ReportKind kind : kAllReportKinds)
        SetReportTimeConstraint(
            kind, ini.GetCheckedInt(std::string(ReportKindOf(kind).name) + " Time Constraint",
                                    GetReportTimeConstraint(kind)));

    ini.SetSection(GetSectionName("Options"));
    m_interval.store(ini.GetCheckedInt("Interval", m_interval.load()));
    m_overwritePrompt.store(ini.GetBool("Overwrite Prompt", m_overwritePrompt.load()));
    SetEnsureUniqueFileNames(ini.GetBool("Ensure Unique File Names", m_ensureUnique.load()));
    m_resetFileNames.store(
        ini.GetBool("Reset File Names On Analyzer Stop / Start", m_resetFileNames.load()));
    std::string browser;
    ini.GetString("Internet Browser", browser, GetInternetBrowser(), kTextBuffer);
    SetInternetBrowser(browser);
}

int CReportManager::Save(const std::string& path) {
    if (m_loadState.KeepsFile(path)) {
        LogError("%s", KeptFileLine("Reports: The report settings were", path).c_str());
        return 0;
    }
    CIniFile ini(path);
    // A file that cannot be read is never replaced: Flush refuses it.
    ini.Open();

    ini.SetSection(GetSectionName("Reports"));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteBool(ReportKindOf(kind).name, IsReportEnabled(kind));
    ini.WriteBool("Call Trace", m_callTrace.load());
    ini.WriteBool("Error Trace", m_errorTrace.load());
    ini.WriteBool("Watch Trace", m_watchTrace.load());
    ini.WriteBool("Call Trace Hex Dump", m_callTraceHexDump.load());
    ini.WriteBool("Error Trace Hex Dump", m_errorTraceHexDump.load());
    ini.WriteBool("Watch Trace Hex Dump", m_watchTraceHexDump.load());

    ini.SetSection(GetSectionName("Formats"));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteInt(ReportKindOf(kind).name, GetReportFormat(kind));

    ini.SetSection(GetSectionName("Files"));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteString(FileNameKey(ReportKindOf(kind)), GetReportFileName(kind));

    ini.SetSection(GetSectionName("Constraints"));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteInt(std::string(ReportKindOf(kind).name) + " Constraint",
                     GetReportConstraint(kind));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteInt(std::string(ReportKindOf(kind).name) + " Size Constraint (mb)",
                     GetReportSizeConstraint(kind));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteInt(std::string(ReportKindOf(kind).name) + " Period Constraint",
                     GetReportPeriodConstraint(kind));
    for (ReportKind kind : kAllReportKinds)
        ini.WriteInt(std::string(ReportKindOf(kind).name) + " Time Constraint",
                     GetReportTimeConstraint(kind));

    ini.SetSection(GetSectionName("Options"));
    ini.WriteInt("Interval", m_interval.load());
    ini.WriteBool("Overwrite Prompt", m_overwritePrompt.load());
    ini.WriteBool("Ensure Unique File Names", m_ensureUnique.load());
    ini.WriteBool("Reset File Names On Analyzer Stop / Start", m_resetFileNames.load());
    ini.WriteString("Internet Browser", GetInternetBrowser());
    const bool written = ini.Flush();
    ini.Close();
    return written ? 1 : 0;
}
