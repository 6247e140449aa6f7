#include "shell/gui/DesktopLauncher.h"

#include "core/Log.h"
#include "shell/ReportViewers.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

bool OpenInDesktop(const std::string& path) {
    LogDebug("MainFrame: opening %s in the desktop's viewer", path.c_str());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    if (!IsExecutableFile(program)) {
        LogWarning("MainFrame: %s is not a program; not started", program.c_str());
        return false;
    }
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    LogDebug("MainFrame: starting %s", program.c_str());
    return QProcess::startDetached(QString::fromStdString(program), list);
}
