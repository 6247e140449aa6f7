#include "ui/mainview/PanelStack.h"

CPanelStack::CPanelStack(QWidget* parent, QMargins margins) : QWidget(parent), m_margins(margins) {}

void CPanelStack::AddPanel(QWidget* panel) {
    panel->setParent(this);
    panel->setGeometry(rect().marginsRemoved(m_margins));
}

void CPanelStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect inside = rect().marginsRemoved(m_margins);
    for (QObject* child : children())
        if (auto* panel = qobject_cast<QWidget*>(child))
            panel->setGeometry(inside);
}
