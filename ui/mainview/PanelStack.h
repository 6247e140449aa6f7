#pragma once

#include <QMargins>
#include <QWidget>

// An area whose panels all take its whole inside, less a margin; the tab switches show one
// of them at a time. Panels keep that place; nothing else moves them.
class CPanelStack : public QWidget {
public:
    CPanelStack(QWidget* parent, QMargins margins);

    void AddPanel(QWidget* panel);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMargins m_margins;
};
