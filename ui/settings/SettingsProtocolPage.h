#pragma once

#include "ui/model/SettingsProtocolPageModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class QCheckBox;

// "Protocol Filters": which traffic the analyzers follow, over CSettingsProtocolPageModel.
class CSettingsProtocolPage : public CSettingsPage {
public:
    explicit CSettingsProtocolPage(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override { return std::nullopt; }
    void Store() override;

    QCheckBox* Box(size_t index) const { return m_boxes[index]; }

protected:
    void Load() override;

private:
    std::array<QCheckBox*, CSettingsProtocolPageModel::kBoxCount> m_boxes{};
};
