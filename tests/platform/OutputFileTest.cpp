// The modes of the program's files: what a file holds decides who may read it, whatever mask
// the program was started under, and the mask the program sets keeps the group from writing and
// others from reading any file it makes.
#include "platform/OutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A folder of the test's own under $TMPDIR, removed with its files.
class OutputFileTest : public ::testing::Test {
protected:
    std::string folder;
    mode_t testMask = 0;

    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/outputs.XXXXXX";
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        testMask = ::umask(0);
    }
    void TearDown() override {
        ::umask(testMask);
        for (const char* name : {"/text", "/media", "/stream", "/other"})
            ::unlink((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t{07777};
    }
};

TEST_F(OutputFileTest, TextIsForTheOwnersGroupAndMediaForTheOwnerAlone) {
    struct Case {
        const char* name;
        OutputContent content;
        mode_t mode;
    };
    for (const Case& c :
         {Case{"/text", OutputContent::Text, 0640}, Case{"/media", OutputContent::Media, 0600}}) {
        const int fd = OpenOutputFile(folder + c.name, O_WRONLY | O_CREAT | O_EXCL, c.content);
        ASSERT_GE(fd, 0) << c.name;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
        ::close(fd);
        EXPECT_EQ(ModeOf(folder + c.name), c.mode) << c.name;
        EXPECT_EQ(OutputFileMode(c.content), c.mode) << c.name;
    }
    std::FILE* stream =
        OpenOutputStream(folder + "/stream", O_WRONLY | O_CREAT | O_TRUNC, OutputContent::Media);
    ASSERT_NE(stream, nullptr);
    EXPECT_GE(std::fputs("frames", stream), 0);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(ModeOf(folder + "/stream"), 0600u);
    // An existing name with O_EXCL: no stream, and the reason kept.
    EXPECT_EQ(
        OpenOutputStream(folder + "/stream", O_WRONLY | O_CREAT | O_EXCL, OutputContent::Media),
        nullptr);
    EXPECT_EQ(errno, EEXIST);
}

TEST_F(OutputFileTest, TheProgramsMaskKeepsOthersOutOfAnyFileItMakes) {
    EXPECT_EQ(SetOutputUmask(), 0u);
    const int fd = ::open((folder + "/other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(folder + "/other"), 0640u);
    EXPECT_EQ(::umask(0), kOutputUmask);
}

} // namespace
