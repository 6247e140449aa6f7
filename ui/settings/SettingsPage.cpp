#include "ui/settings/SettingsPage.h"

CSettingsPage::CSettingsPage(const char* caption, QWidget* parent)
    : QWidget(parent), m_caption(QString::fromUtf8(caption)) {}

void CSettingsPage::EnsureLoaded() {
    if (m_loaded)
        return;
    m_loaded = true;
    Load();
}

QWidget* CSettingsPage::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void CSettingsPage::showEvent(QShowEvent* event) {
    EnsureLoaded();
    QWidget::showEvent(event);
}
