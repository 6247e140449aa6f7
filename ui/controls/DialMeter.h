#pragma once

#include "ui/model/DialFace.h"

#include <QWidget>

// A semicircular dial on screen: paints its CDialFace. Its size follows from the rectangle it
// is created in.
class CDialMeter : public QWidget {
public:
    explicit CDialMeter(QWidget* parent = nullptr);

    // Places the dial in `rect` of its parent: the window takes the dial's own size at the
    // rectangle's top-left corner.
    void Create(const QRect& rect);
    CDialFace& Face() { return m_face; }
    void SetValue(double value);
    void SetLow(double low) { m_face.SetLow(low); }
    void SetHigh(double high) { m_face.SetHigh(high); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDialFace m_face;
};
