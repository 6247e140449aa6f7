// The adapter and capture filter dialog's logic over the real device list (loopback and the
// "any" device are always there): marks, the select button, address entries, protocol and
// low port changes, the filter test, OK's checks in order, and what OK stores and writes.
#include "ui/model/AdapterDialogModel.h"

#include "calls/AddressFilterList.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class AdapterDialogModelTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PCapAdapterList.Load(), 1);
        options.Load("", 1, dir.Path().string());
    }

    int Row(const std::string& name) const {
        for (size_t i = 0; i < model.Adapters().size(); ++i)
            if (model.Adapters()[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    void Open() { model.Load(PCapAdapterList, true, options, filters); }

    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    CConfiguration options;
    CAddressFilterList filters;
    CAdapterDialogModel model;
};

TEST_F(AdapterDialogModelTest, ListsTheDevicesWithTheirMarksAndAddresses) {
    options.SetNetworkAdapters("lo, 12, gone0");
    Open();
    const int lo = Row("lo");
    ASSERT_GE(lo, 0);
    ASSERT_GE(Row("any"), 0);
    const CAdapterDialogModel::AdapterRow& row = model.Adapters()[static_cast<size_t>(lo)];
    EXPECT_EQ(row.label.rfind("(" + std::to_string(lo + 1) + ") ", 0), 0u) << row.label;
    EXPECT_EQ(row.index, std::to_string(lo));
    EXPECT_NE(row.addresses.find("127.0.0.1"), std::string::npos) << row.addresses;
    EXPECT_TRUE(row.marked);
    EXPECT_FALSE(model.Adapters()[static_cast<size_t>(Row("any"))].marked);
    // The name of an adapter that is gone still counts as chosen; the number is no name.
    EXPECT_EQ(model.MarkedNames().GetCount(), 2u);
    EXPECT_TRUE(model.IsOkEnabled());
    // The stored filter is shown as stored, wrapped.
    EXPECT_EQ(model.FilterBoxText(), WrapFilterText(CConfiguration::kDefaultPacketFilter));
}

TEST_F(AdapterDialogModelTest, MarksFollowTheSelectButton) {
    struct Case {
        bool multiple;
        std::vector<std::vector<int>> clicks;
        std::vector<std::string> marked;
    };
    Open();
    const int any = Row("any");
    const int loRow = Row("lo");
    ASSERT_GE(any, 0);
    ASSERT_GE(loRow, 0);
    const Case cases[] = {
        {false, {{loRow}}, {"lo"}},
        {false, {{loRow}, {any}}, {"any"}},
        {false, {{loRow}, {loRow}}, {"lo"}},
        {true, {{loRow}, {any}}, {"lo", "any"}},
        {true, {{loRow, any}, {loRow}}, {"any"}},
        {true, {{loRow}, {loRow}}, {}},
        {true, {{}}, {}},
    };
    for (const Case& c : cases) {
        options.SetMultipleAdapterSupport(c.multiple);
        options.SetNetworkAdapters("");
        Open();
        for (const std::vector<int>& click : c.clicks)
            EXPECT_EQ(model.ToggleSelection(click), !click.empty());
        std::vector<std::string> marked(model.MarkedNames().begin(), model.MarkedNames().end());
        EXPECT_EQ(marked, c.marked) << c.multiple;
        EXPECT_EQ(model.IsOkEnabled(), !c.marked.empty());
    }

    options.SetMultipleAdapterSupport(true);
    options.SetNetworkAdapters("lo");
    Open();
    EXPECT_EQ(model.SelectButtonFor({}), std::nullopt);
    EXPECT_EQ(model.SelectButtonFor({any})->caption, "Select");
    EXPECT_EQ(model.SelectButtonFor({loRow})->caption, "Deselect");
    EXPECT_EQ(model.SelectButtonFor({loRow, any})->caption, "Toggle");
    options.SetMultipleAdapterSupport(false);
    Open();
    EXPECT_FALSE(model.SelectButtonFor({})->enabled);
    EXPECT_EQ(model.SelectButtonFor({loRow})->caption, "Select");
    EXPECT_TRUE(model.SelectButtonFor({loRow})->enabled);
}

TEST_F(AdapterDialogModelTest, EntriesAndSwitchesRebuildTheFilter) {
    Open();
    const std::string defaults = WrapFilterText(CConfiguration::kDefaultPacketFilter);
    model.SetFilterBoxText("udp port 5060");
    model.AddAddress(" 10.1.1.10 - 12 ");
    ASSERT_EQ(model.Addresses().size(), 1u);
    EXPECT_EQ(model.Addresses()[0], (AddressFilterEntry{"10.1.1.10-12", false}));
    EXPECT_EQ(model.FilterBoxText(), "udp port 5060") << "a disabled entry changes nothing";
    model.SetAddressEnabled(0, true);
    EXPECT_EQ(UnwrapFilterText(model.FilterBoxText())
                  .rfind("((net 10.1.1.10 or 10.1.1.11 or "
                         "10.1.1.12) and (ip and",
                         0),
              0u)
        << model.FilterBoxText();
    EXPECT_TRUE(model.EditAddress(0, "10.1.1.10"));
    EXPECT_EQ(model.Addresses()[0], (AddressFilterEntry{"10.1.1.10", true}));
    EXPECT_FALSE(model.EditAddress(0, "10.1.1.10"));
    model.DeleteAddress(0);
    EXPECT_TRUE(model.Addresses().empty());
    EXPECT_EQ(model.FilterBoxText(), defaults);

    const auto rows = CAdapterDialogModel::ProtocolRows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_STREQ(rows[3].text, "HTTP");
    EXPECT_EQ(rows[3].code, 17);
    EXPECT_STREQ(rows[11].text, "802.1Q (VLan)");
    model.SetProtocol(11, false);
    model.SetProtocol(3, true);
    EXPECT_TRUE(model.IsProtocolOn(3));
    EXPECT_EQ(model.FilterBoxText(),
              "(ip and (tcp or udp)) and ((tcp[0:2] > 1024 and tcp[2:2] > 1024) or (udp[0:2] > "
              "1024 and udp[2:2] > 1024)) or (tcp port 80)");

    struct LowPort {
        const char* box;
        std::optional<std::string> boxText;
        bool refused;
        int stored;
    } lowPorts[] = {
        {"5000", std::nullopt, false, 5000},    {"", "0", false, 0},
        {"65535", std::nullopt, false, 65535},  {"65536", "1024", true, 1024},
        {"99999999999999", "1024", true, 1024},
    };
    for (const LowPort& c : lowPorts) {
        const CAdapterDialogModel::LowPortChange change = model.OnLowPortChanged(c.box);
        EXPECT_EQ(change.boxText, c.boxText) << c.box;
        EXPECT_EQ(change.refusal.has_value(), c.refused) << c.box;
        EXPECT_EQ(model.Switches().lowPort, c.stored) << c.box;
    }
    EXPECT_EQ(model.OnLowPortChanged("65536").refusal,
              (SettingsRefusal{CAdapterDialogModel::kLowPort, "Validation Error",
                               "The Low Port Limit Must Be Less Than 65535", PromptIcon::Error}));

    model.AddAddress("10.0.0.1");
    model.SetAddressEnabled(0, true);
    model.OnLowPortChanged("2000");
    model.ResetFilter();
    EXPECT_FALSE(model.Addresses()[0].enabled);
    EXPECT_FALSE(model.IsProtocolOn(3));
    EXPECT_EQ(model.Switches().lowPort, 2000) << "the reset keeps the low port limit";
    model.OnLowPortChanged("1024");
    EXPECT_EQ(model.FilterBoxText(), defaults);
}

TEST_F(AdapterDialogModelTest, TheFilterTestCompilesTheUnwrappedBox) {
    Open();
    struct Case {
        std::string box;
        SettingsRefusal outcome;
    } cases[] = {
        {WrapFilterText(CConfiguration::kDefaultPacketFilter),
         {CAdapterDialogModel::kTest, "The Adapter Filter Is Correct", "The Filter Syntax Is OK",
          PromptIcon::Information}},
        {"udp and and",
         {CAdapterDialogModel::kFilter, "The Adapter Filter Is Incorrect",
          "Please Check The Filter Syntax", PromptIcon::Error}},
        {"",
         {CAdapterDialogModel::kFilter, "The Adapter Filter Is Incorrect",
          "Please Check The Filter Syntax", PromptIcon::Error}},
        {"udp or " + std::string(4100, ' ') + "tcp",
         {CAdapterDialogModel::kFilter, "The Adapter Filter Is Incorrect",
          "The Filter Is Too Long: 4110 Characters, Of At Most 4095", PromptIcon::Error}},
    };
    for (const Case& c : cases) {
        model.SetFilterBoxText(c.box);
        EXPECT_EQ(model.TestFilter(), c.outcome) << c.box.substr(0, 30);
    }
}

TEST_F(AdapterDialogModelTest, OkChecksInOrderAndCommitsOnlyThen) {
    const std::string filtersFile = options.GetAddressFiltersFile();
    struct Case {
        const char* name;
        const char* adapters;
        const char* lowPort;
        std::string filter;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {"no adapter", "", "", "udp and and",
         SettingsRefusal{1065, "No Adapter Selected",
                         "You must select an adapter or press CANCEL to exit.",
                         PromptIcon::Information}},
        {"no low port", "lo", "", "udp and and",
         SettingsRefusal{1152, "Validation Error", "The Low Port Limit Must Be Entered",
                         PromptIcon::Error}},
        {"low port too big", "lo", "70000", "udp and and",
         SettingsRefusal{1152, "Validation Error", "The Low Port Limit Must Be Less Than 65535",
                         PromptIcon::Error}},
        {"bad filter", "lo", "2000", "udp and and",
         SettingsRefusal{1100, "Filter Incorrect", "Please Check The Filter Syntax",
                         PromptIcon::Information}},
        {"filter too long", "lo", "2000", "udp or " + std::string(4090, ' ') + "tcp",
         SettingsRefusal{1100, "Filter Incorrect",
                         "The Filter Is Too Long: 4100 Characters, Of At Most 4095",
                         PromptIcon::Information}},
        {"everything passes", "lo", "2000", "udp\r\n port 5060", std::nullopt},
    };
    for (const Case& c : cases) {
        options.SetNetworkAdapters(c.adapters);
        Open();
        model.AddAddress("10.0.0.0/8");
        model.SetProtocol(3, true);
        model.SetFilterBoxText(c.filter);
        EXPECT_EQ(model.CheckOk(c.lowPort), c.refusal) << c.name;
        // Nothing reaches the options or the files before OK passed.
        EXPECT_EQ(options.GetPacketFilter(), CConfiguration::kDefaultPacketFilter) << c.name;
        EXPECT_FALSE(options.GetHTTPPacketFilter()) << c.name;
        EXPECT_EQ(filters.GetCount(), 0u) << c.name;
    }
    options.SetNetworkAdapters("gone0,lo");
    Open();
    model.AddAddress("10.0.0.0/8");
    model.SetProtocol(3, true);
    model.SetFilterBoxText("udp\r\n port 5060");
    ASSERT_EQ(model.CheckOk("2000"), std::nullopt);
    ASSERT_TRUE(model.Commit(options, filters));
    EXPECT_EQ(options.GetPacketFilter(), "udp port 5060");
    EXPECT_EQ(options.GetNetworkAdapters(), "lo") << "only the marked rows that exist";
    EXPECT_EQ(options.GetLowPortLimit(), 2000);
    EXPECT_TRUE(options.GetHTTPPacketFilter());
    EXPECT_EQ(testkit::ReadFile(filtersFile), "10.0.0.0/8=off\n");
    CConfiguration reloaded;
    reloaded.Load("", 1, dir.Path().string());
    EXPECT_EQ(reloaded.GetPacketFilter(), "udp port 5060");
    EXPECT_EQ(reloaded.GetNetworkAdapters(), "lo");
    EXPECT_EQ(reloaded.GetLowPortLimit(), 2000);
}

TEST_F(AdapterDialogModelTest, AnUnreadDeviceListOffersNoOk) {
    options.SetNetworkAdapters("lo");
    model.Load(PCapAdapterList, false, options, filters);
    EXPECT_FALSE(model.IsListed());
    EXPECT_TRUE(model.Adapters().empty());
    EXPECT_FALSE(model.IsOkEnabled());
}

TEST_F(AdapterDialogModelTest, AStoredLowPortOutsideItsRangeShowsTheDefault) {
    options.SetLowPortLimit(70000);
    Open();
    EXPECT_EQ(model.LowPortText(), "1024");
}

} // namespace
