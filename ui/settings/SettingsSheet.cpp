#include "ui/settings/SettingsSheet.h"

#include "calls/QualityRollup.h"
#include "core/Statistics.h"
#include "platform/UserPrompt.h"
#include "ui/settings/SettingsAdvanced.h"
#include "ui/settings/SettingsCallPage.h"
#include "ui/settings/SettingsDatabasePage.h"
#include "ui/settings/SettingsEndpoints.h"
#include "ui/settings/SettingsLogPage.h"
#include "ui/settings/SettingsPreferences.h"
#include "ui/settings/SettingsProtocolPage.h"
#include "ui/settings/SettingsReports1.h"
#include "ui/settings/SettingsSmtpPage.h"
#include "ui/settings/SettingsTelchemy.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

CSettingsSheet::CSettingsSheet(QWidget* parent, CVantoraDoc* document, Opening opening)
    : QDialog(parent), m_document(document) {
    setObjectName("SettingsSheet");
    setWindowTitle("Configuration Settings");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_pages = {new CSettingsLogPage, new CSettingsCallPage, new CSettingsProtocolPage};
    // "&Settings..." leaves the Reports page out while a run is active; "&Reports..." always
    // holds it, and the frame makes the run's reports follow its OK.
    CSettingsPage* reports = nullptr;
    if (opening == Opening::Reports || !g_AnalyzerRunning.load()) {
        reports = new CSettingsReports1;
        m_pages.push_back(reports);
    }
    m_pages.push_back(new CSettingsPreferences);
    m_pages.push_back(new CSettingsEndpoints);
    m_pages.push_back(new CSettingsAdvanced);
    // The QoS page edits the voice-quality library's options: without the library, no page.
    if (IsVoiceQualityAvailable())
        m_pages.push_back(new CSettingsTelchemy);
    m_pages.push_back(new CSettingsDatabasePage);
    m_pages.push_back(new CSettingsSmtpPage);
    for (CSettingsPage* page : m_pages)
        m_tabs->addTab(page, page->Caption());
    layout->addWidget(m_tabs);
    if (opening == Opening::Reports && reports != nullptr)
        m_tabs->setCurrentWidget(reports);
    // No page marks itself changed, so there is no Apply button.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The whole tab row in sight, as far as the screen allows: a tab behind the scroll buttons
    // is a page the operator does not know is there.
    const QSize hint = sizeHint();
    const QMargins margins = layout->contentsMargins();
    int width = std::max(hint.width(),
                         m_tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() +
                             m_tabs->style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth));
    if (const QScreen* shown = screen())
        width = std::min(width, shown->availableGeometry().width());
    resize(width, hint.height());
}

CSettingsPage* CSettingsSheet::Page(const QString& caption) const {
    for (CSettingsPage* page : m_pages)
        if (page->Caption() == caption)
            return page;
    return nullptr;
}

void CSettingsSheet::accept() {
    // A page the operator never opened is neither checked nor stored.
    std::vector<CSettingsPage*> shown;
    for (CSettingsPage* page : m_pages)
        if (page->IsLoaded())
            shown.push_back(page);
    for (CSettingsPage* page : shown) {
        const std::optional<SettingsRefusal> refusal = page->Check();
        if (!refusal)
            continue;
        m_tabs->setCurrentWidget(page);
        UserPrompt::MessageBox(refusal->text, refusal->caption, PromptButtons::Ok, refusal->icon);
        if (QWidget* field = page->Control(refusal->field))
            field->setFocus();
        return;
    }
    for (CSettingsPage* page : shown) {
        if (page->Confirm())
            continue;
        m_tabs->setCurrentWidget(page);
        return;
    }
    for (CSettingsPage* page : shown)
        page->Store();
    for (CSettingsPage* page : shown)
        page->Apply(m_document);
    QDialog::accept();
}
