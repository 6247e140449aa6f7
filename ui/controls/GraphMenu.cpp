#include "ui/controls/GraphMenu.h"

#include <QAction>
#include <QMenu>

void TrackGraphMenu(QWidget* owner, const QPoint& globalPosition,
                    const std::function<void(unsigned id)>& run) {
    QMenu menu(owner);
    menu.setObjectName("GraphMenu");
    const auto add = [&](unsigned id, const char* text) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
    };
    add(ID_GRAPH_CLEAR, "C&lear Graph");
    add(ID_GRAPH_RESET_DEFAULTS, "&Reset Defaults");
    menu.addSeparator();
    add(ID_GRAPH_PROPERTIES, "Properties...");
    QAction* chosen = menu.exec(globalPosition);
    if (chosen != nullptr && run)
        run(chosen->objectName().toUInt());
}
