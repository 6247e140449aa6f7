// The "Watches" and "Call Filters" dialogs without their controls: the range walks, the single
// add with its refusals, edit, delete, clear and reset with the buttons they enable, and what OK
// stores and writes (the operator's own watches only; a peer's stay).
#include "ui/model/WatchDialogModel.h"

#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Strings = std::vector<std::string>;
using Model = CWatchDialogModel;

Strings Numbered(const std::string& prefix, int first, int last) {
    Strings values;
    for (int i = first; i <= last; ++i)
        values.push_back(prefix + std::to_string(i));
    return values;
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WatchDialogModelTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load("", 1, dir.Path().string());
        Configuration.SetWatchesFile((dir / "Watches.lst").string());
        Configuration.SetCallFiltersFile((dir / "CallFilters.lst").string());
        WatchesFileState().Clear();
        CallFiltersFileState().Clear();
        g_Watches.clear();
        g_CallFilters.RemoveAll();
    }
    void TearDown() override {
        g_Watches.clear();
        g_CallFilters.RemoveAll();
    }

    // Types a range and adds it.
    std::optional<SettingsRefusal> AddRange(const std::string& from, const std::string& to) {
        model.OnChangeFrom(from);
        model.OnChangeTo(to);
        return model.OnAddMultiple();
    }
    std::optional<SettingsRefusal> AddValue(const std::string& value) {
        model.OnChangeValue(value);
        return model.OnAddSingle();
    }

    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    Model model;
};

TEST(WatchRangeTest, WalksNumbersAddressesAndText) {
    struct Case {
        const char* from;
        const char* to;
        Strings added;
    } cases[] = {
        {"1", "10", Numbered("", 1, 10)},
        {"0098", "0102", {"0098", "0099", "0100", "0101", "0102"}},
        {"5", "3", {"5"}},
        {"  7", "9", {"7", "8", "9"}},
        {"10.0.0.254", "10.0.1.2", {"10.0.0.254", "10.0.0.255", "10.0.1.1", "10.0.1.2"}},
        {"10.0.0.1", "10.0.0.1", {}},
        {"10.0.0.1", "not an address", {}},
        {"ext8", "ext11", {"ext8", "ext9", "ext10", "ext11"}},
        {"abc", "abc3", {"abc", "abc1", "abc2", "abc3"}},
        {"abc", "abc", {}},
        // Walks that can make no progress end.
        {"", "10", {}},
        {".", "10", {}},
        {"5.", "9", {"5."}},
        {"5", "9a", Numbered("", 5, 99)},
        {"255.255.255.250",
         "300.0.0.0",
         {"255.255.255.250", "255.255.255.251", "255.255.255.252", "255.255.255.253",
          "255.255.255.254", "255.255.255.255"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.from) + " to " + test.to);
        EXPECT_EQ(RangeValues(test.from, test.to, {}, Model::kMaxRangeEntries), test.added);
    }
}

TEST(WatchRangeTest, StepsAndKeys) {
    struct NextCase {
        const char* text;
        int step;
        const char* next;
    } nexts[] = {
        {"10.0.0.1", 1, "10.0.0.2"},
        {"10.0.0.255", 1, "10.0.1.1"},
        {"1.255.255.255", 1, "2.1.1.1"},
        {"255.255.255.255", 1, "255.255.255.255"},
        {"abc", 0, "abc"},
        {"abc", 1, "abc1"},
        {"ext009", 1, "ext010"},
        {"x9999999999", 1, "x91000000000"},
    };
    for (const NextCase& test : nexts)
        EXPECT_EQ(NextRangeValue(test.text, test.step), test.next) << test.text;
    EXPECT_EQ(IPAddressRangeKey("10.0.1.2"), 10000001002u);
    EXPECT_EQ(IPAddressRangeKey("10.0.1"), 0u);
    EXPECT_EQ(IPAddressRangeKey("ext11"), 0u);
}

TEST(WatchRangeTest, SkipsListedValuesWithoutCountingThemAndStopsAtTheLimit) {
    EXPECT_EQ(RangeValues("1", "5", {"2", "4"}, 1000), (Strings{"1", "3", "5"}));
    EXPECT_EQ(RangeValues("ext1", "ext3", {"EXT2"}, 1000), (Strings{"ext1", "ext3"}));
    const Strings cut = RangeValues("1", "1500", Numbered("", 1, 10), 1000);
    ASSERT_EQ(cut.size(), 1000u);
    EXPECT_EQ(cut.front(), "11");
    EXPECT_EQ(cut.back(), "1010");
    // Text that never reaches its end is cut by the limit too.
    EXPECT_EQ(RangeValues("abc", "abd", {}, 1000).size(), 1000u);
}

TEST_F(WatchDialogModelTest, CaptionsAndOptionsFollowTheMode) {
    Configuration.SetPersistentWatches(true);
    Configuration.SetPatternMatchWatches(true);
    Configuration.SetCaseSensitiveCallFilterSearches(true);
    struct Case {
        Model::Mode mode;
        const char* caption;
        const char* single;
        const char* multiple;
        bool options;
        bool persistent, caseSensitive, pattern;
    } cases[] = {
        {Model::Mode::Watches, "Watches", "Add/Edit Single Watch", "Add Multiple Watches", true,
         true, false, true},
        {Model::Mode::CallFilters, "Call Filters", "Add/Edit Single Call Filter",
         "Add Multiple Call Filters", true, false, true, false},
        {Model::Mode::List, "Watches", "Add/Edit Single Watch", "Add Multiple Watches", false,
         false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.caption);
        Model opened;
        opened.Load(test.mode, Configuration);
        EXPECT_STREQ(opened.WindowCaption(), test.caption);
        EXPECT_STREQ(opened.SingleGroupCaption(), test.single);
        EXPECT_STREQ(opened.MultipleGroupCaption(), test.multiple);
        EXPECT_EQ(opened.ShowsOptions(), test.options);
        if (test.options) {
            EXPECT_EQ(opened.persistent, test.persistent);
            EXPECT_EQ(opened.caseSensitive, test.caseSensitive);
            EXPECT_EQ(opened.matchPattern, test.pattern);
        }
        const Model::Controls& controls = opened.GetControls();
        EXPECT_FALSE(controls.editEnabled);
        EXPECT_FALSE(controls.deleteEnabled);
        EXPECT_TRUE(controls.clearEnabled);
        EXPECT_FALSE(controls.singleAddEnabled);
        EXPECT_FALSE(controls.multipleAddEnabled);
        EXPECT_FALSE(controls.resetEnabled);
    }
}

TEST_F(WatchDialogModelTest, ShowsOnlyTheOperatorsOwnWatches) {
    g_Watches["1001"] = nullptr;
    g_Watches["peer-value"] = std::make_shared<int>(7);
    g_Watches["alice"] = nullptr;
    model.Load(Model::Mode::Watches, Configuration);
    EXPECT_EQ(model.Entries(), (Strings{"1001", "alice"}));
}

TEST_F(WatchDialogModelTest, SingleAddRefusesBlankAndDuplicateValues) {
    model.Load(Model::Mode::Watches, Configuration);
    ASSERT_EQ(AddValue("abc"), std::nullopt);
    ASSERT_EQ(AddValue("123"), std::nullopt);
    struct Case {
        const char* value;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {"", SettingsRefusal{Model::kValue, "Validation Error",
                             "You must enter a value to be added.", PromptIcon::Error}},
        {"Abc", SettingsRefusal{Model::kValue, "Duplicate Watch",
                                "An entry already exists for this value", PromptIcon::Error}},
        {"ABC", SettingsRefusal{Model::kValue, "Duplicate Watch",
                                "An entry already exists for this value", PromptIcon::Error}},
        {"12", std::nullopt},
        {" abc", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AddValue(test.value), test.refusal) << '"' << test.value << '"';
    EXPECT_EQ(model.Entries(), (Strings{"abc", "123", "12", " abc"}));
    // A refused value stays typed, with its buttons.
    EXPECT_EQ(AddValue("abc").has_value(), true);
    EXPECT_EQ(model.Value(), "abc");
    EXPECT_TRUE(model.GetControls().singleAddEnabled);
}

TEST_F(WatchDialogModelTest, TypingEnablesOneWayOfAddingAtATime) {
    model.Load(Model::Mode::Watches, Configuration);
    model.OnChangeValue("x");
    EXPECT_TRUE(model.GetControls().singleAddEnabled);
    EXPECT_TRUE(model.GetControls().resetEnabled);
    EXPECT_FALSE(model.GetControls().fromToEnabled);
    model.OnChangeValue("");
    EXPECT_FALSE(model.GetControls().singleAddEnabled);
    EXPECT_TRUE(model.GetControls().fromToEnabled);

    model.OnChangeFrom("1");
    EXPECT_FALSE(model.GetControls().valueEnabled);
    EXPECT_FALSE(model.GetControls().multipleAddEnabled);
    EXPECT_TRUE(model.GetControls().resetEnabled);
    model.OnChangeTo("3");
    EXPECT_TRUE(model.GetControls().multipleAddEnabled);
    model.OnReset();
    EXPECT_EQ(model.From(), "");
    EXPECT_EQ(model.To(), "");
    EXPECT_TRUE(model.GetControls().valueEnabled);
    EXPECT_FALSE(model.GetControls().multipleAddEnabled);
    EXPECT_FALSE(model.GetControls().resetEnabled);
}

TEST_F(WatchDialogModelTest, EditMovesTheUpdatedEntryToTheEnd) {
    model.Load(Model::Mode::Watches, Configuration);
    ASSERT_EQ(AddRange("1", "3"), std::nullopt);
    EXPECT_TRUE(model.GetControls().valueEnabled);
    EXPECT_EQ(model.From(), "");

    model.OnSelChangeList(0, {0, 1});
    EXPECT_FALSE(model.GetControls().editEnabled); // two selected
    EXPECT_TRUE(model.GetControls().deleteEnabled);
    model.OnSelChangeList(0, {0});
    EXPECT_TRUE(model.GetControls().editEnabled);
    model.OnEdit();
    EXPECT_EQ(model.Value(), "1");
    EXPECT_STREQ(model.SingleAddCaption(), "&Update");
    const Model::Controls& editing = model.GetControls();
    EXPECT_TRUE(editing.singleAddEnabled);
    EXPECT_FALSE(editing.editEnabled || editing.deleteEnabled || editing.fromToEnabled);
    EXPECT_TRUE(editing.resetEnabled);
    // While editing, the list's selection enables neither Edit nor Delete.
    model.OnSelChangeList(1, {1});
    model.OnSelChangeList(0, {0});
    EXPECT_FALSE(model.GetControls().editEnabled || model.GetControls().deleteEnabled);

    model.OnChangeValue("");
    EXPECT_EQ(model.OnAddSingle(),
              (SettingsRefusal{Model::kValue, "Validation Error", "The value may not be blank.",
                               PromptIcon::Error}));
    model.OnChangeValue("1b");
    EXPECT_EQ(model.OnAddSingle(), std::nullopt);
    EXPECT_EQ(model.Entries(), (Strings{"2", "3", "1b"}));
    EXPECT_STREQ(model.SingleAddCaption(), "&Add");
    EXPECT_FALSE(model.IsEditing());
    EXPECT_FALSE(model.GetControls().singleAddEnabled);
    EXPECT_TRUE(model.GetControls().fromToEnabled);
}

TEST_F(WatchDialogModelTest, DeleteRemovesEverySelectedEntryAndClearEmptiesTheList) {
    model.Load(Model::Mode::CallFilters, Configuration);
    ASSERT_EQ(AddRange("ext1", "ext5"), std::nullopt);
    model.OnSelChangeList(3, {3, 0, 1});
    model.OnDelete();
    EXPECT_EQ(model.Entries(), (Strings{"ext3", "ext5"}));
    EXPECT_FALSE(model.GetControls().editEnabled || model.GetControls().deleteEnabled);
    model.OnClear();
    EXPECT_TRUE(model.Entries().empty());
}

TEST_F(WatchDialogModelTest, ALongRangeKeepsTheFirstThousandAndSaysSo) {
    model.Load(Model::Mode::Watches, Configuration);
    ASSERT_EQ(AddValue("5"), std::nullopt);
    EXPECT_EQ(AddRange("1", "1500"), (SettingsRefusal{Model::kFrom, "Too many entries",
                                                      "Only the first 1,000 entries were added.",
                                                      PromptIcon::Information}));
    EXPECT_EQ(model.Entries().size(), 1001u);
    EXPECT_EQ(model.Entries().back(), "1001");
    // Exactly a thousand new values say so as well.
    model.OnClear();
    EXPECT_TRUE(AddRange("1", "1000").has_value());
    EXPECT_EQ(AddRange("ext1", "ext999"), std::nullopt);
}

TEST_F(WatchDialogModelTest, OkReplacesOnlyTheOperatorsWatchesAndWritesTheFile) {
    const auto peer = std::make_shared<int>(1);
    g_Watches["old"] = nullptr;
    g_Watches["from-peer"] = peer;
    model.Load(Model::Mode::Watches, Configuration);
    model.OnSelChangeList(0, {0});
    model.OnDelete();
    ASSERT_EQ(AddValue("alice"), std::nullopt);
    model.persistent = true;
    model.caseSensitive = true;
    model.matchPattern = true;
    // Typed but not added: OK adds it; a range typed but not added is dropped.
    model.OnChangeValue("bob");
    model.OnChangeFrom("1");
    model.OnChangeTo("3");
    model.OnChangeFrom("");
    model.OnChangeTo("");
    model.OnChangeValue("bob");
    EXPECT_EQ(model.OnOk(Configuration), std::nullopt);

    ASSERT_EQ(g_Watches.size(), 3u);
    EXPECT_EQ(g_Watches.at("alice"), nullptr);
    EXPECT_EQ(g_Watches.at("bob"), nullptr);
    EXPECT_EQ(g_Watches.at("from-peer"), peer);
    EXPECT_TRUE(Configuration.GetPersistentWatches());
    EXPECT_TRUE(Configuration.GetCaseSensitiveWatchSearches());
    EXPECT_TRUE(Configuration.GetPatternMatchWatches());
    // The peer's watch stays in the map, but only the operator's own go into the file.
    EXPECT_EQ(FileText(dir / "Watches.lst"), "alice\nbob\n");
    const std::string options = FileText(dir / "Vantora.cfg");
    EXPECT_NE(options.find("Persistent Watches=TRUE"), std::string::npos) << options;

    // Not persistent: the file goes.
    Model again;
    again.Load(Model::Mode::Watches, Configuration);
    EXPECT_EQ(again.Entries(), (Strings{"alice", "bob"}));
    again.persistent = false;
    EXPECT_EQ(again.OnOk(Configuration), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir / "Watches.lst"));
    EXPECT_EQ(g_Watches.size(), 3u);
}

TEST_F(WatchDialogModelTest, OkStoresTheCallFiltersInOrder) {
    g_CallFilters.AddTail("zeta");
    model.Load(Model::Mode::CallFilters, Configuration);
    EXPECT_EQ(model.Entries(), (Strings{"zeta"}));
    ASSERT_EQ(AddRange("0098", "0100"), std::nullopt);
    model.persistent = true;
    model.matchPattern = true;
    EXPECT_EQ(model.OnOk(Configuration), std::nullopt);
    EXPECT_EQ(Strings(g_CallFilters.begin(), g_CallFilters.end()),
              (Strings{"zeta", "0098", "0099", "0100"}));
    EXPECT_TRUE(Configuration.GetPersistentCallFilters());
    EXPECT_TRUE(Configuration.GetPatternMatchCallFilters());
    EXPECT_EQ(FileText(dir / "CallFilters.lst"), "zeta\n0098\n0099\n0100\n");
}

TEST_F(WatchDialogModelTest, OkWithARefusedPendingValueStillStoresTheList) {
    model.Load(Model::Mode::List, Configuration, {"a", "b"});
    model.OnChangeValue("B");
    const std::optional<SettingsRefusal> refusal = model.OnOk(Configuration);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->caption, "Duplicate Watch");
    EXPECT_EQ(model.Entries(), (Strings{"a", "b"}));
    // List mode touches neither the watches nor the options.
    EXPECT_TRUE(g_Watches.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Watches.lst"));
}

TEST_F(WatchDialogModelTest, CancelLeavesEverythingAsItWas) {
    g_Watches["keep"] = nullptr;
    g_CallFilters.AddTail("keep");
    for (Model::Mode mode : {Model::Mode::Watches, Model::Mode::CallFilters}) {
        Model opened;
        opened.Load(mode, Configuration);
        opened.OnClear();
        opened.OnChangeValue("other");
        opened.OnAddSingle();
        opened.persistent = true;
    }
    EXPECT_EQ(g_Watches.size(), 1u);
    EXPECT_EQ(g_CallFilters.GetCount(), 1u);
    EXPECT_FALSE(Configuration.GetPersistentWatches());
    EXPECT_FALSE(std::filesystem::exists(dir / "Watches.lst"));
}

} // namespace
