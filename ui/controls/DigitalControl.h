#pragma once

#include "ui/model/DigitalScale.h"

#include <QWidget>

// The moving-scale read-out on screen: paints its CDigitalScale. It takes no input. Setting
// the range or a colour does not repaint; SetValue and Redraw do, at once.
class CDigitalControl : public QWidget {
public:
    explicit CDigitalControl(QWidget* parent = nullptr);

    CDigitalScale& Scale() { return m_scale; }
    const CDigitalScale& Scale() const { return m_scale; }

    void SetRange(double low, double high) { m_scale.SetRange(low, high); }
    void SetValue(double value);
    double GetValue() const { return m_scale.GetValue(); }
    void SetOrientation(int orientation) { m_scale.SetOrientation(orientation); }
    void Redraw();
    int GetPaintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDigitalScale m_scale;
    int m_paintCount = 0;
};
