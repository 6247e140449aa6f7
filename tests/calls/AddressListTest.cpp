#include "calls/AddressList.h"
#include "calls/AddressFilterList.h"
#include "calls/DataConnection.h"
#include "calls/ErrorCategory.h"
#include "calls/VoIPCall.h"
#include "core/InstanceCounters.h"
#include "tests/calls/CallsFixture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testkit::CallsTest;

using AddressListTest = CallsTest;

TEST_F(AddressListTest, AddKeepsTheFirstConnection) {
    CAddressList list("RTP");
    auto first = MakeCall();
    auto second = MakeCall();
    const int64_t added = ReadCounter(InstanceCounter::AddressListConnectionsAdded);
    EXPECT_EQ(list.Add("10.0.0.1:4000", first), 1);
    EXPECT_EQ(list.Add("10.0.0.1:4000", second), 0);
    EXPECT_EQ(list.Find("10.0.0.1:4000"), first);
    EXPECT_EQ(list.Add("", first), 0);
    EXPECT_EQ(log.Occurrences("CAddressList : Empty key not added to RTP"), 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::AddressListConnectionsAdded), added + 1);

    EXPECT_EQ(list.Add("10.0.0.1:4002", nullptr), 0);
    EXPECT_EQ(log.Occurrences("CAddressList : Could Not Add 10.0.0.1:4002 To RTP - Call Is NULL"),
              1);
}

TEST_F(AddressListTest, RemoveOfAnAbsentKeyIsLogged) {
    CAddressList list("RTCP");
    EXPECT_EQ(list.Remove("10.0.0.1:4001"), 0);
    EXPECT_EQ(list.Remove(""), 0);
    EXPECT_EQ(
        log.Occurrences(
            "AddressList::Remove: The key '10.0.0.1:4001' does not exist in AddressList RTCP."),
        1);
    auto call = MakeCall();
    list.AddByAddress("10.0.0.1", 4001, call);
    EXPECT_EQ(list.RemoveByAddress("10.0.0.1", 4001), 1);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(AddressListTest, RemoveByOwnerSparesAnotherConnectionsKey) {
    CAddressList list("RTP");
    auto holder = MakeCall();
    auto other = MakeCall();
    list.Add("10.0.0.1:4000", holder);
    EXPECT_EQ(list.Remove("10.0.0.1:4000", other.get()), 0);
    EXPECT_EQ(list.Find("10.0.0.1:4000"), holder);
    EXPECT_EQ(list.Remove("10.0.0.1:4000", holder.get()), 1);
    EXPECT_EQ(list.Find("10.0.0.1:4000"), nullptr);
}

TEST_F(AddressListTest, ACompletedConnectionIsNeitherFoundNorEntered) {
    CAddressList list("RTP");
    auto call = MakeCall();
    list.Add("10.0.0.1:4000", call);
    call->Complete();
    EXPECT_EQ(list.Find("10.0.0.1:4000"), nullptr);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Add("10.0.0.1:4002", call), 0);
    EXPECT_EQ(log.Occurrences("To RTP - Call "), 1);
    EXPECT_EQ(list.Replace("10.0.0.1:4000", "10.0.0.1:4004", call), 0);
}

TEST_F(AddressListTest, ReplaceMovesTheEntryToTheNewKey) {
    CAddressList list("RTP");
    auto call = MakeCall();
    list.Add("10.0.0.1:4000", call);
    EXPECT_EQ(list.Replace("10.0.0.1:4000", "10.0.0.1:4000::10.0.0.2:5000", call), 1);
    EXPECT_EQ(list.Find("10.0.0.1:4000"), nullptr);
    EXPECT_EQ(list.FindByAddressPair("10.0.0.1", 4000, "10.0.0.2", 5000), call);
    EXPECT_EQ(list.Replace("10.0.0.9:1", "10.0.0.9:2", call), 0);
}

TEST_F(AddressListTest, FindCallByAddressFindsCallsOnlyAndSharesThem) {
    CAddressList list("RTP");
    auto call = MakeCall();
    auto connection = std::make_shared<CDataConnection>();
    list.AddByAddress("10.0.0.1", 4000, call);
    list.AddByAddress("10.0.0.1", 4002, connection);
    const std::shared_ptr<CVoIPCall> found = list.FindCallByAddress("10.0.0.1", 4000);
    ASSERT_EQ(found.get(), call.get());
    // The same ownership as the call's, not a pointer beside it.
    EXPECT_FALSE(found.owner_before(call) || call.owner_before(found));
    EXPECT_EQ(list.FindByAddress("10.0.0.1", 4002), connection);
    EXPECT_EQ(list.FindCallByAddress("10.0.0.1", 4002), nullptr);
    EXPECT_EQ(list.FindCallByAddress("10.0.0.1", 4004), nullptr);
    call->Complete();
    EXPECT_EQ(list.FindCallByAddress("10.0.0.1", 4000), nullptr);
}

using AddressFilterListTest = CallsTest;

TEST_F(AddressFilterListTest, TheFileLoadsWhatItCanAndSkipsTheRest) {
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "Addresses.flt").string();
    {
        std::ofstream file(path);
        file << "192.168.10.0/24 = ON\n"
             << "\n"
             << "10.0.0.1=off\n"
             << "no equals sign\n"
             << "10.0.0.2=maybe\n"
             << " =on\n"
             << "10.1.0.0-10.1.0.255=On\r\n"
             << "10.2.0.0) or (tcp=on\n"
             << "10.1.0.0-255=On\r\n";
    }
    CAddressFilterList filters;
    ASSERT_TRUE(filters.Load(path));
    ASSERT_EQ(filters.GetCount(), 3u);
    EXPECT_EQ(filters.At(0)->GetText(), "192.168.10.0/24");
    EXPECT_TRUE(filters.At(0)->IsEnabled());
    EXPECT_EQ(filters.At(1)->GetText(), "10.0.0.1");
    EXPECT_FALSE(filters.At(1)->IsEnabled());
    EXPECT_EQ(filters.At(2)->GetText(), "10.1.0.0-255");

    const std::string saved = (dir.Path() / "Saved.flt").string();
    ASSERT_TRUE(filters.Save(saved));
    EXPECT_EQ(testkit::ReadFile(saved), "192.168.10.0/24=on\n10.0.0.1=off\n10.1.0.0-255=on\n");
    CAddressFilterList again;
    ASSERT_TRUE(again.Load(saved));
    EXPECT_EQ(again.GetCount(), 3u);
}

TEST_F(AddressFilterListTest, AMissingFileOrFolderChangesNothing) {
    testkit::TempDir dir;
    CAddressFilterList filters;
    EXPECT_EQ(filters.AddFilter("", true), nullptr);
    filters.AddFilter("10.0.0.1", true);
    EXPECT_TRUE(filters.Load((dir.Path() / "missing.flt").string()));
    EXPECT_EQ(filters.GetCount(), 1u);
    EXPECT_FALSE(filters.Save((dir.Path() / "no-such-folder" / "a.flt").string()));
    filters.RemoveAll();
    EXPECT_FALSE(filters.Load((dir.Path() / "missing.flt").string()));
}

using ErrorCategoryTest = CallsTest;

TEST_F(ErrorCategoryTest, ACategoryKeepsTheLastTenCallsOfItsCode) {
    CErrorCategoryList categories;
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    for (int i = 0; i < 11; ++i)
        calls.push_back(MakeCall());
    EXPECT_EQ(categories.Add(486, "Busy Here", calls[0]), nullptr);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(categories.Add(486, "Busy", calls[i]), nullptr);
    EXPECT_EQ(categories.Add(486, "Busy", calls[10]), calls[0]);
    const CErrorCategory* busy = categories.Find(486);
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->GetCallCount(), 10u);
    EXPECT_EQ(busy->GetText(), "Busy Here");
    EXPECT_EQ(categories.Remove(calls[0].get()), 0);
    EXPECT_EQ(categories.Remove(calls[5].get()), 1);
    EXPECT_EQ(busy->GetCallCount(), 9u);
}

TEST_F(ErrorCategoryTest, NewCodesMakeNewCategoriesUntilDeleteAll) {
    CErrorCategoryList categories;
    const int64_t created = ReadCounter(InstanceCounter::ErrorCategoriesCreated);
    EXPECT_EQ(categories.Add(404, "Not Found", MakeCall()), nullptr);
    EXPECT_EQ(categories.Add(17, "Call Startup Timeout", MakeCall()), nullptr);
    EXPECT_EQ(categories.GetCount(), 2u);
    EXPECT_EQ(categories.Find(17)->GetText(), "Call Startup Timeout");
    EXPECT_EQ(ReadCounter(InstanceCounter::ErrorCategoriesCreated), created + 2);
    categories.DeleteAll();
    EXPECT_EQ(categories.GetCount(), 0u);
    EXPECT_EQ(categories.Add(404, "Gone", MakeCall()), nullptr);
    EXPECT_EQ(categories.Find(404)->GetText(), "Gone");
}

} // namespace
