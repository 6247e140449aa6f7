// Recording chunks on their way to the aggregators: the archive name each chunk takes, and the
// request that keeps its target without keeping it alive.
#include "peer/ArchiveTransferRequest.h"

#include "peer/PeerObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NameCase {
    const char* base;
    int chunk;
    const char* archive;
};

TEST(ArchiveTransferRequestTest, EachChunkNumbersItsArchiveName) {
    const std::vector<NameCase> cases = {
        {"capture.zip", 7, "capture.00007.zip"}, {"", 7, ".00007.zip"},
        {"site", 12, "site.00012.zip"},          {"a.zip.b.zip", 7, "a.00007.zip.b.00007.zip"},
        {"a.zipped", 1, "a.00001.zipped"},       {"capture.zip", 123456, "capture.123456.zip"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(ChunkArchiveName(c.base, c.chunk), c.archive);
    }
}

TEST(ArchiveTransferRequestTest, ARequestOutlivesItsTargetByNameOnly) {
    CPeerObject::Handle aggregator = CPeerObject::Create(nullptr, "agg-1", "127.0.0.9", "hub");
    CCaptureTransferQueue queue;
    ASSERT_TRUE(queue.Put(std::make_unique<CArchiveTransferRequest>(
        aggregator, "rec.00001.zip", "rec.00001.zip", "rec.001.vora")));
    aggregator.reset();
    std::unique_ptr<CArchiveTransferRequest> request = queue.Get(std::chrono::milliseconds(0));
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->target.expired());
    EXPECT_EQ(request->targetId, "agg-1");
    EXPECT_EQ(request->archiveName, "rec.00001.zip");
    EXPECT_EQ(request->memberFile, "rec.001.vora");
}

} // namespace
