#pragma once

#include "ui/model/SettingsCallPageModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class QLineEdit;

// "Calls": the call and registration limits, the four call time-outs, the display time (its
// box hidden, still checked) and the call history size, over CSettingsCallPageModel.
class CSettingsCallPage : public CSettingsPage {
public:
    explicit CSettingsCallPage(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;

    QLineEdit* Box(CSettingsCallPageModel::Box box) const { return m_boxes[box]; }

protected:
    void Load() override;

private:
    CSettingsCallPageModel::Fields Fields() const;

    std::array<QLineEdit*, CSettingsCallPageModel::kBoxCount> m_boxes{};
};
