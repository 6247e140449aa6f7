#pragma once

#include <QDialog>

// The About box: "About Vantora...", the version and the date the program was compiled.
class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
};

// "Compiled " and the build date in the compiler's form ("Sep 14 2012").
const char* CompiledText();
