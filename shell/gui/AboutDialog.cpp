#include "shell/gui/AboutDialog.h"

#include "core/ProductInfo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

const char* CompiledText() {
    static const std::string text = std::string("Compiled ") + __DATE__;
    return text.c_str();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutDialog");
    setWindowTitle(QString("About %1...").arg(kProductName));
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(QString("%1 (tm) %2").arg(kProductName, kProductEdition), this);
    auto* version = new QLabel(QString("Version %1").arg(kProductVersion), this);
    version->setObjectName("Version");
    auto* compiled = new QLabel(CompiledText(), this);
    compiled->setObjectName("Compiled");
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(compiled);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}
