#pragma once

#include <QDialog>

#include <vector>

class CSettingsPage;
class CVantoraDoc;
class QTabWidget;

// "Configuration Settings": the pages Logging, Calls, Protocol Filters, Reports (opened from
// "&Settings..." only while no analyzer run is active; from "&Reports..." always, and shown
// first) and SMTP, in that order. OK checks every page that was shown, in page order, and
// stays open on the first refusal (its page shown, the focus on its field) with nothing
// stored; when all pass, each stores into the options (and the local report manager) and the
// running program follows (log level and roll-over, a new log file, the statistics timer of a
// live run). Cancel changes nothing. The frame saves the options and the report settings after
// OK and makes the running reports follow.
class CSettingsSheet : public QDialog {
public:
    // Which command opened the sheet.
    enum class Opening { Settings, Reports };

    CSettingsSheet(QWidget* parent, CVantoraDoc* document, Opening opening = Opening::Settings);

    QTabWidget* Tabs() const { return m_tabs; }
    const std::vector<CSettingsPage*>& Pages() const { return m_pages; }
    CSettingsPage* Page(const QString& caption) const;

    void accept() override;

private:
    CVantoraDoc* m_document;
    QTabWidget* m_tabs = nullptr;
    std::vector<CSettingsPage*> m_pages;
};
