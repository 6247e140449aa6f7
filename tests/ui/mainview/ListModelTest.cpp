#include "QtTestApp.h"

#include "ui/mainview/ListModel.h"
#include "ui/mainview/StatusIcons.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/MainLists.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

#include <set>

namespace {

struct Item {
    int number;
};

// Counts the rows the view asks texts for.
class CountingModel : public CListModel {
public:
    using CListModel::CListModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            asked.insert(index.row());
        return CListModel::data(index, role);
    }
    mutable std::set<int> asked;
};

class ListModelTest : public testing::Test {
protected:
    void SetUp() override {
        testkit::EnsureQtApp();
        m_lists.CreateAll();
    }

    CTabList& Calls() { return *m_lists.Find(kActiveCallList); }

    int AddCall(int number, bool onTop) {
        CListRows& rows = Calls().Rows();
        const int row =
            rows.InsertRow(onTop ? 0 : rows.GetCount(),
                           RowObject::Of(std::make_shared<Item>(Item{number})), "Connected", 0);
        rows.SetText(row, 11, "call-" + std::to_string(number));
        return row;
    }

    CMainLists m_lists{nullptr};
};

TEST_F(ListModelTest, ChangesReachTheModelAsInsertsRemovesAndCellUpdates) {
    CListModel model(Calls(), MakeStatusIcons());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    for (int i = 0; i < 20; ++i)
        AddCall(i, i % 2 == 0);
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_EQ(model.index(0, 11).data().toString(), "call-18");
    EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.index(0, 1).data(Qt::DecorationRole).isNull());

    changes = 0;
    Calls().Rows().SetText(5, 3, "00:00:10");
    Calls().Rows().SetText(5, 3, "00:00:10"); // same text: no change announced
    EXPECT_EQ(changes, 1);
    Calls().Rows().DeleteRow(3);
    EXPECT_EQ(model.rowCount(), 19);
    EXPECT_EQ(resets, 0);
    Calls().Rows().DeleteAll();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ListModelTest, TheViewAsksOnlyForTheRowsItShows) {
    CTabListCtrl ctrl(Calls(), MakeStatusIcons(), nullptr);
    CountingModel counting(Calls(), MakeStatusIcons());
    ctrl.setModel(&counting);
    for (int i = 0; i < 10000; ++i)
        AddCall(i, true);
    ctrl.resize(1000, 400);
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
    QApplication::processEvents();
    EXPECT_FALSE(counting.asked.empty());
    EXPECT_LT(counting.asked.size(), 40u);

    counting.asked.clear();
    for (int row = 0; row < 10000; row += 10)
        Calls().Rows().SetText(row, 3, "00:00:01");
    QApplication::processEvents();
    EXPECT_LT(counting.asked.size(), 40u);
}

} // namespace
