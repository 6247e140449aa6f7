#pragma once

#include "ui/model/SettingsRefusal.h"

#include <QWidget>

#include <optional>

class CVantoraDoc;

// One page of the "Configuration Settings" sheet. It loads its controls from the options the
// first time it is shown; on the sheet's OK a page that was shown checks its fields (the sheet
// stops at the first refusal, before any page stores), may ask what only the operator can
// decide, stores into the options, and makes the running program follow.
class CSettingsPage : public QWidget {
public:
    explicit CSettingsPage(const char* caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    bool IsLoaded() const { return m_loaded; }
    // Loads the controls once; the first showing calls it.
    void EnsureLoaded();

    virtual std::optional<SettingsRefusal> Check() const = 0;
    // After every page passed its checks: false (the sheet stays open) when the operator
    // declined what storing would do.
    virtual bool Confirm() { return true; }
    virtual void Store() = 0;
    // After every page stored.
    virtual void Apply(CVantoraDoc* document) { (void)document; }

    // The control of an id, for the focus after a refusal.
    QWidget* Control(int id) const;

protected:
    virtual void Load() = 0;
    void showEvent(QShowEvent* event) override;

private:
    QString m_caption;
    bool m_loaded = false;
};
