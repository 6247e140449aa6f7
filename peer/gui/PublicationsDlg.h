#pragma once

#include <QDialog>

class CPeerObject;
class QTreeWidget;

// "Publications": which local event packages have which subscribers, one row each.
class CPublicationsDlg : public QDialog {
public:
    CPublicationsDlg(const CPeerObject* local, QWidget* parent);

    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};
