#include "peer/NetLatTest.h"

#include "platform/markup/Markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Keys(const CDatamap& map) {
    std::vector<std::string> keys;
    CDatamap::Position position;
    std::string key;
    for (const CDatamapItem* item = map.GetFirst(position, key); item;
         item = map.GetNext(position, key))
        keys.push_back(key);
    return keys;
}

const char* const kNetLatKeys[] = {
    "description",   "packetinterval", "packetstosend", "payloadsize",    "payloadtype", "ssrc",
    "startsequence", "starttime",      "testinterval",  "testiterations", "tos"};

TEST(DatamapTest, SetLookupAndRemoveFollowTheirRules) {
    CDatamap map;
    EXPECT_TRUE(map.SetAt("tos", "0", "Type of Service"));
    EXPECT_FALSE(map.SetAt("tos", "46", nullptr)); // replaced: both texts
    std::string value, label;
    ASSERT_TRUE(map.Lookup("tos", value, label));
    EXPECT_EQ(value, "46");
    EXPECT_EQ(label, "");
    EXPECT_TRUE(map.SetAt("ssrc", nullptr, "SSRC"));
    ASSERT_TRUE(map.Lookup("ssrc", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(map.Lookup("absent", value));
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_TRUE(map.RemoveKey("ssrc"));
    EXPECT_FALSE(map.RemoveKey("ssrc"));
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    CDatamap::Position position;
    std::string key;
    EXPECT_EQ(map.GetFirst(position, key), nullptr);
}

TEST(DatamapTest, AWalkFollowsTheMapsOrderAndEndsAtAnEmptyKey) {
    CDatamap map;
    for (const char* key : {"b", "c", "a"})
        map.SetAt(key, "1", "x");
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"a", "b", "c"}));
    map.SetAt("", "v", "l"); // sorts first: the walk ends at once
    EXPECT_TRUE(Keys(map).empty());
}

TEST(NetLatTestTest, DefaultsAreTheElevenSettingsWithTheirLabels) {
    const struct {
        const char* key;
        const char* value;
        const char* label;
    } cases[] = {
        {"description", "Network Latency Test", "Description"},
        {"packetstosend", "2500", "Packets"},
        {"packetinterval", "20", "Packet Interval"},
        {"testinterval", "60", "Test Interval"},
        {"testiterations", "continuous", "Test Iterations"},
        {"tos", "0", "Type of Service"},
        {"payloadtype", "0", "Payload Type"},
        {"payloadsize", "0", "Payload Size"},
        {"startsequence", "0", "Starting Sequence"},
        {"ssrc", "0", "SSRC"},
        {"starttime", "0", "Starting Timestamp"},
    };
    const CNetLatTest test("t1");
    EXPECT_EQ(test.GetName(), "netlat");
    EXPECT_EQ(test.GetId(), "t1");
    EXPECT_EQ(test.GetCount(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string value, label;
        ASSERT_TRUE(test.Lookup(c.key, value, label));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(label, c.label);
    }
}

TEST(NetLatTestTest, EndpointDefaultsAddFourEmptyAttributes) {
    CPeerTestItem item("plan");
    item.SetEndpointDefaults();
    const struct {
        const char* key;
        const char* label;
    } cases[] = {{"senderaddress", "Sender's Address"},
                 {"senderport", "Sender's Port"},
                 {"receiveraddress", "Receiver's Address"},
                 {"receiverport", "Receiver's Port"}};
    for (const auto& c : cases) {
        std::string value, label;
        ASSERT_TRUE(item.Lookup(c.key, value, label)) << c.key;
        EXPECT_EQ(value, "");
        EXPECT_EQ(label, c.label);
    }
    // Empty values are left out of the text.
    std::string text;
    item.ToXml(text, "  ");
    EXPECT_EQ(text, "  <plan/>\r\n");
}

TEST(NetLatTestTest, WritesItsXmlText) {
    const CPeerTestItem bare("plan");
    const CNetLatTest netlat("7");
    const struct {
        const char* name;
        const CPeerTestItem& item;
        const char* indent;
        const char* expected;
    } cases[] = {
        {"bare item", bare, "    ", "    <plan/>\r\n"},
        {"netlat with id", netlat, "",
         "<netlat id=\"7\" description=\"Network Latency Test\" packetinterval=\"20\" "
         "packetstosend=\"2500\" payloadsize=\"0\" payloadtype=\"0\" ssrc=\"0\" "
         "startsequence=\"0\" starttime=\"0\" testinterval=\"60\" testiterations=\"continuous\" "
         "tos=\"0\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_TRUE(c.item.ToXml(text, c.indent));
        EXPECT_EQ(text, c.expected);
    }
}

TEST(NetLatTestTest, ChildrenAreIndentedAndEachIsFollowedByAnEmptyLine) {
    CPeerTestItem plan("plan", "p");
    auto child = std::make_unique<CPeerTestItem>("stream");
    child->SetAt("a", "1", "A");
    child->AddChild(std::make_unique<CPeerTestItem>("leaf"));
    plan.AddChild(std::move(child));
    plan.AddChild(std::make_unique<CPeerTestItem>("other"));
    std::string text;
    plan.ToXml(text, "");
    EXPECT_EQ(text, "<plan id=\"p\">\r\n"
                    "    <stream a=\"1\">\r\n"
                    "        <leaf/>\r\n\r\n"
                    "</stream>\r\n\r\n"
                    "    <other/>\r\n\r\n"
                    "</plan>\r\n");
}

TEST(NetLatTestTest, ReadsOnlyTheAttributesItHas) {
    CNetLatTest test;
    EXPECT_EQ(test.FromXml("<netlat id=\"x\" packetstosend=\"100\" unknown=\"5\" tos=\"\"/>"), 0);
    std::string value, label;
    ASSERT_TRUE(test.Lookup("packetstosend", value, label));
    EXPECT_EQ(value, "100");
    EXPECT_EQ(label, ""); // read values carry no label
    EXPECT_FALSE(test.Lookup("unknown", value));
    EXPECT_EQ(test.GetId(), ""); // the id is not read
    EXPECT_EQ(test.GetCount(), std::size(kNetLatKeys));
    for (const char* key : kNetLatKeys) {
        if (std::string(key) == "packetstosend")
            continue;
        ASSERT_TRUE(test.Lookup(key, value, label)) << key;
        EXPECT_FALSE(label.empty()) << key; // untouched: default and label kept
    }
}

TEST(NetLatTestTest, TextThatIsNotWellFormedChangesNothing) {
    const char* const texts[] = {"", "<netlat packetstosend=\"1\"", "not xml at all", "<a><b></a>",
                                 "<netlat packetstosend='1'></other>"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        CNetLatTest test("id");
        const CNetLatTest before("id");
        EXPECT_EQ(test.FromXml(text), 0);
        std::string now, then;
        test.ToXml(now, "");
        before.ToXml(then, "");
        EXPECT_EQ(now, then);
        EXPECT_EQ(test.GetChildCount(), 0u);
    }
}

TEST(NetLatTestTest, ChildElementsBecomePlainItemsWithoutAttributes) {
    CPeerTestItem plan("plan");
    plan.FromXml("<plan><netlat packetstosend=\"9\"><inner/></netlat><x/></plan>");
    ASSERT_EQ(plan.GetChildCount(), 2u);
    CPeerTestItem::ChildPosition position;
    CPeerTestItem* first = plan.GetFirstChild(position);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCount(), 0u); // a plain child reads no attribute values
    EXPECT_EQ(first->GetChildCount(), 1u);
    EXPECT_NE(plan.GetNextChild(position), nullptr);
    EXPECT_EQ(plan.GetNextChild(position), nullptr);

    // CreateTestItem gives "netlat" elements their defaults, so they can be read.
    CMarkup reader;
    ASSERT_TRUE(reader.SetDoc("<netlat packetstosend=\"9\"/>"));
    ASSERT_TRUE(reader.FindElem());
    std::unique_ptr<CPeerTestItem> made = plan.CreateTestItem(reader);
    ASSERT_NE(dynamic_cast<CNetLatTest*>(made.get()), nullptr);
    made->ReadElement(reader);
    std::string value;
    ASSERT_TRUE(made->Lookup("packetstosend", value));
    EXPECT_EQ(value, "9");
    ASSERT_TRUE(reader.SetDoc("<other/>"));
    ASSERT_TRUE(reader.FindElem());
    made = plan.CreateTestItem(reader);
    EXPECT_EQ(dynamic_cast<CNetLatTest*>(made.get()), nullptr);
    EXPECT_EQ(made->GetName(), "");
}

TEST(NetLatTestTest, CopiesKeepTheTargetsIdAndMergeAttributes) {
    CNetLatTest source("source-id");
    source.AddChild(std::make_unique<CNetLatTest>("child"));
    CPeerTestItem plain("old", "plain-id");
    plain.SetAt("own", "1", "Own");
    plain.Copy(source);
    EXPECT_EQ(plain.GetName(), "netlat");
    EXPECT_EQ(plain.GetId(), "plain-id");
    EXPECT_EQ(plain.GetCount(), std::size(kNetLatKeys) + 1); // its own attribute stays
    std::string value, label;
    ASSERT_TRUE(plain.Lookup("testinterval", value, label));
    EXPECT_EQ(label, "Test Interval");
    ASSERT_EQ(plain.GetChildCount(), 1u);
    CPeerTestItem::ChildPosition position;
    const CPeerTestItem* child = plain.GetFirstChild(position);
    EXPECT_EQ(dynamic_cast<const CNetLatTest*>(child), nullptr); // copied as a plain item
    EXPECT_EQ(child->GetName(), "netlat");
    EXPECT_EQ(child->GetCount(), std::size(kNetLatKeys));

    // A fresh copy through the copy constructor has no id.
    const CPeerTestItem copy(source);
    EXPECT_EQ(copy.GetId(), "");
    EXPECT_EQ(copy.GetCount(), std::size(kNetLatKeys));

    CPeerTestItem assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetName(), "netlat");
    assigned.AddChildCopy(source);
    EXPECT_EQ(assigned.GetChildCount(), 2u);
}

TEST(NetLatTestTest, RemovingAChildDeletesItAndAStrangerToo) {
    CPeerTestItem plan("plan");
    auto child = std::make_unique<CPeerTestItem>("a");
    CPeerTestItem* kept = child.get();
    plan.AddChild(std::move(child));
    plan.RemoveChild(kept);
    EXPECT_EQ(plan.GetChildCount(), 0u);
    plan.RemoveChild(new CPeerTestItem("stranger")); // handed over: deleted, list unchanged
    EXPECT_EQ(plan.GetChildCount(), 0u);
    CPeerTestItem::ChildPosition position;
    EXPECT_EQ(plan.GetFirstChild(position), nullptr);
}

} // namespace
