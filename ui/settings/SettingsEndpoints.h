#pragma once

#include "ui/model/SettingsEndpointsModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class CUpDownControl;
class QComboBox;
class QLineEdit;

// "Endpoints": how many endpoints are kept, how many calls each remembers, how many top
// talkers are shown and their sort, over CSettingsEndpointsModel. Each count has its box and an
// up-down control bound to it, which writes its position into the box.
class CSettingsEndpoints : public CSettingsPage {
public:
    explicit CSettingsEndpoints(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;

    CSettingsEndpointsModel::Fields Fields() const;
    QLineEdit* Count(CSettingsEndpointsModel::Count count) const { return m_counts[count]; }
    CUpDownControl* Spin(CSettingsEndpointsModel::Count count) const { return m_spins[count]; }
    QComboBox* Sort() const { return m_sort; }

protected:
    void Load() override;

private:
    using Model = CSettingsEndpointsModel;

    std::array<QLineEdit*, Model::kCountCount> m_counts{};
    std::array<CUpDownControl*, Model::kCountCount> m_spins{};
    QComboBox* m_sort = nullptr;
};
