#pragma once

#include <QDialog>

#include <vector>

class CSettingsPage;
class CVantoraDoc;
class QTabWidget;

// "Configuration Settings": the pages Logging, Calls and Protocol Filters, in that order. OK
// checks every page that was shown, in page order, and stays open on the first refusal (its
// page shown, the focus on its field) with nothing stored; when all pass, each stores into the
// options and the running program follows (log level and roll-over, a new log file, the
// statistics timer of a live run). Cancel changes nothing. The frame saves the options after OK.
class CSettingsSheet : public QDialog {
public:
    CSettingsSheet(QWidget* parent, CVantoraDoc* document);

    QTabWidget* Tabs() const { return m_tabs; }
    const std::vector<CSettingsPage*>& Pages() const { return m_pages; }
    CSettingsPage* Page(const QString& caption) const;

    void accept() override;

private:
    CVantoraDoc* m_document;
    QTabWidget* m_tabs = nullptr;
    std::vector<CSettingsPage*> m_pages;
};
