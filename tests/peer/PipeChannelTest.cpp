#include "peer/PipeChannel.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <linux/securebits.h>
#include <mutex>
#include <regex>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collects what a reader thread delivers.
struct Received {
    std::mutex mutex;
    std::condition_variable arrived;
    std::string bytes;
    std::vector<size_t> blocks;

    static void Deliver(void* context, const uint8_t* data, size_t count) {
        auto* self = static_cast<Received*>(context);
        std::lock_guard lock(self->mutex);
        self->bytes.append(reinterpret_cast<const char*>(data), count);
        self->blocks.push_back(count);
        self->arrived.notify_all();
    }
    bool WaitFor(size_t size) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return bytes.size() >= size; });
    }
    std::string Text() {
        std::lock_guard lock(mutex);
        return bytes;
    }
};

PipeChannelOptions Options(bool server, uint32_t flags, Received* received = nullptr,
                           const std::string& name = "Test") {
    PipeChannelOptions options;
    options.name = name;
    options.pipeFlags = flags;
    options.server = server;
    if (received) {
        options.callback = Received::Deliver;
        options.context = received;
    }
    return options;
}

constexpr uint32_t kBoth = CPipeChannel::kServerWrites | CPipeChannel::kClientWrites;

// Each test gets a runtime folder of its own.
class PipeChannelTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    std::string previous;
    bool hadPrevious = false;
    const std::string identifier = CPipeChannel::MakeRandomIdentifier();

    void SetUp() override {
        if (const char* value = std::getenv("XDG_RUNTIME_DIR")) {
            previous = value;
            hadPrevious = true;
        }
        const fs::path runtime = dir / "run";
        fs::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        if (hadPrevious)
            setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    fs::path Folder() const { return dir / "run" / "vantora" / identifier; }
};

TEST_F(PipeChannelTest, IdentifiersHaveTheirForm) {
    const std::regex form("\\{[0-7][0-9A-F]{3}[0-7][0-9A-F]{3}-1492-1946-2005-[0-7][0-9A-F]{3}"
                          "[0-7][0-9A-F]{3}\\}");
    for (int i = 0; i < 50; ++i) {
        const std::string made = CPipeChannel::MakeRandomIdentifier();
        EXPECT_TRUE(std::regex_match(made, form)) << made;
    }
    EXPECT_NE(CPipeChannel::MakeRandomIdentifier(), CPipeChannel::MakeRandomIdentifier());
    const std::string seeded = CPipeChannel::MakeIdentifier("/srv/probe");
    EXPECT_TRUE(std::regex_match(seeded, form)) << seeded;
    EXPECT_EQ(seeded, CPipeChannel::MakeIdentifier("/srv/probe"));
    EXPECT_NE(seeded, CPipeChannel::MakeIdentifier("/srv/probe2"));
    const CPipeChannel channel;
    EXPECT_EQ(channel.GetName(), "No Name");
    EXPECT_EQ(channel.GetStatus(), CPipeChannel::kStatusOk);
}

TEST_F(PipeChannelTest, BytesTravelBothWaysInOrderAndInBlocks) {
    Received atServer, atClient;
    CPipeChannel server(identifier);
    ASSERT_EQ(server.Open(Options(true, kBoth, &atServer)), 1) << std::hex << server.GetStatus();
    EXPECT_EQ(server.GetKeyPath(), Folder().string());
    struct stat st {};
    ASSERT_EQ(stat((Folder() / "Test.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    CPipeChannel client(identifier);
    ASSERT_EQ(client.Open(Options(false, 0, &atClient)), 1) << std::hex << client.GetStatus();
    // More than one read block: the reader hands it on in pieces of at most 4095 bytes.
    std::string large(10000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(client.Write("hello ", 6), 1);
    ASSERT_EQ(client.Write(large.data(), large.size()), 1);
    ASSERT_TRUE(atServer.WaitFor(6 + large.size()));
    EXPECT_EQ(atServer.Text(), "hello " + large);
    for (size_t block : atServer.blocks)
        EXPECT_LE(block, CPipeChannel::kReadBlock);
    EXPECT_GE(atServer.blocks.size(), 3u);

    ASSERT_EQ(server.Write("back", 4), 1);
    ASSERT_TRUE(atClient.WaitFor(4));
    EXPECT_EQ(atClient.Text(), "back");

    client.Close();
    EXPECT_EQ(client.GetStatus(), CPipeChannel::kStatusNotRegistered); // a client owns nothing
    server.Close();
    EXPECT_FALSE(fs::exists(Folder() / "Test.sock"));
    EXPECT_FALSE(fs::exists(Folder() / "Test.lock"));
    EXPECT_EQ(server.Write("x", 1), 0);
}

TEST_F(PipeChannelTest, ReadsAndWritesWithoutAReaderThread) {
    CPipeChannel server(identifier);
    ASSERT_EQ(server.Open(Options(true, kBoth)), 1);
    EXPECT_EQ(server.Write("early", 5), 0); // no client yet
    EXPECT_EQ(server.GetStatus(), CPipeChannel::kStatusWriteFailed);
    CPipeChannel client(identifier);
    ASSERT_EQ(client.Open(Options(false, 0)), 1);
    ASSERT_EQ(client.Write("ping", 4), 1);
    char buffer[16] = {};
    size_t got = 0;
    ASSERT_EQ(server.Read(buffer, sizeof buffer, got), 1);
    EXPECT_EQ(std::string(buffer, got), "ping");
    ASSERT_EQ(server.Write("pong", 4), 1);
    ASSERT_EQ(client.Read(buffer, sizeof buffer, got), 1);
    EXPECT_EQ(std::string(buffer, got), "pong");
    server.Close();
    // The peer's close ends the stream.
    ASSERT_EQ(client.Read(buffer, sizeof buffer, got), 1);
    EXPECT_EQ(got, 0u);
}

TEST_F(PipeChannelTest, OpeningsAreRefusedWithTheirStatus) {
    const struct {
        const char* name;
        PipeChannelOptions options;
        uint32_t status;
    } cases[] = {
        {"client without a server", Options(false, 0), CPipeChannel::kStatusNoChannel},
        {"server without pipes", Options(true, 0), CPipeChannel::kStatusNoPipes},
        {"name that would leave the folder", Options(true, kBoth, nullptr, "../x"),
         CPipeChannel::kStatusCannotRegister},
        {"client of a name that would leave the folder", Options(false, 0, nullptr, "a/b"),
         CPipeChannel::kStatusNoChannel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPipeChannel channel(identifier);
        EXPECT_EQ(channel.Open(c.options), 0);
        EXPECT_EQ(channel.GetStatus(), c.status);
    }
    EXPECT_FALSE(fs::exists(Folder() / "Test.lock")); // a failed server opening leaves nothing

    CPipeChannel twice(identifier);
    ASSERT_EQ(twice.Open(Options(true, kBoth)), 1);
    EXPECT_EQ(twice.Open(Options(true, kBoth)), 0);
    EXPECT_EQ(twice.GetStatus(), CPipeChannel::kStatusAlreadyOpen);
    twice.Close();
    twice.Close(); // the second does nothing
}

TEST_F(PipeChannelTest, DirectionsFollowThePipeFlags) {
    CPipeChannel server(identifier);
    ASSERT_EQ(server.Open(Options(true, CPipeChannel::kServerWrites)), 1);
    CPipeChannel client(identifier);
    ASSERT_EQ(client.Open(Options(false, 0)), 1);
    EXPECT_EQ(client.Write("x", 1), 0);
    EXPECT_EQ(client.GetStatus(), CPipeChannel::kStatusWriteFailed);
    ASSERT_EQ(server.Write("only this way", 13), 1);
    char buffer[32];
    size_t got = 0;
    ASSERT_EQ(client.Read(buffer, sizeof buffer, got), 1);
    EXPECT_EQ(std::string(buffer, got), "only this way");
    EXPECT_EQ(server.Read(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(server.GetStatus(), CPipeChannel::kStatusReadFailed);
}

// A second process holds the channel: this one is refused until that one ends, even when it
// ends without closing.
TEST_F(PipeChannelTest, ALiveOwnerKeepsTheChannelAndOneThatEndedLeavesItFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPipeChannel owner(identifier);
        const char result = owner.Open(Options(true, kBoth)) ? '1' : '0';
        (void)!write(ready[1], &result, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    close(ready[0]);
    ASSERT_EQ(result, '1');

    CPipeChannel second(identifier);
    EXPECT_EQ(second.Open(Options(true, kBoth)), 0);
    EXPECT_EQ(second.GetStatus(), CPipeChannel::kStatusInUse);
    EXPECT_TRUE(fs::exists(Folder() / "Test.lock")); // the owner's files stay
    EXPECT_TRUE(fs::exists(Folder() / "Test.sock"));

    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    CPipeChannel taker(identifier);
    ASSERT_EQ(taker.Open(Options(true, kBoth)), 1) << std::hex << taker.GetStatus();
    CPipeChannel client(identifier);
    EXPECT_EQ(client.Open(Options(false, 0)), 1);
    taker.Close();
    CPipeChannel late(identifier);
    EXPECT_EQ(late.Open(Options(false, 0)), 0);
    EXPECT_EQ(late.GetStatus(), CPipeChannel::kStatusNoChannel);
}

// Another user's process is turned away by the server and finds no channel of its own user.
// The child keeps the right to pass the folder's permissions while its effective user changes,
// so that only the credentials check stands in its way.
TEST_F(PipeChannelTest, AnotherUsersProcessIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "changing the effective user needs root";
    Received atServer;
    CPipeChannel server(identifier);
    ASSERT_EQ(server.Open(Options(true, kBoth, &atServer)), 1);
    const std::string socketPath = (Folder() / "Test.sock").string();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 || seteuid(65534) != 0)
            _exit(2);
        // Through the channel: the client sees a server of another user.
        CPipeChannel client(identifier);
        if (client.Open(Options(false, 0)) != 0 ||
            client.GetStatus() != CPipeChannel::kStatusNoChannel)
            _exit(3);
        // Around it: a bare connection is made, and the server refuses it.
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(4);
        // The server may have closed the refused connection already: no SIGPIPE for that.
        (void)!send(s, "intruder", 8, MSG_NOSIGNAL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "the effective user cannot be changed with the capabilities kept here";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The channel's own user still gets through, and only its bytes arrive.
    CPipeChannel client(identifier);
    ASSERT_EQ(client.Open(Options(false, 0)), 1);
    ASSERT_EQ(client.Write("friend", 6), 1);
    ASSERT_TRUE(atServer.WaitFor(6));
    EXPECT_EQ(atServer.Text(), "friend");
    EXPECT_GE(server.GetRefusedPeers(), 1);
}

TEST_F(PipeChannelTest, ACloseInsideTheCallbackEndsTheDeliveries) {
    struct Closing {
        CPipeChannel* channel = nullptr;
        std::atomic<int> calls{0};
    } closing;
    CPipeChannel server(identifier);
    closing.channel = &server;
    PipeChannelOptions options = Options(true, kBoth);
    options.callback = [](void* context, const uint8_t*, size_t) {
        auto* self = static_cast<Closing*>(context);
        ++self->calls;
        self->channel->Close();
    };
    options.context = &closing;
    ASSERT_EQ(server.Open(options), 1);
    CPipeChannel client(identifier);
    ASSERT_EQ(client.Open(Options(false, 0)), 1);
    ASSERT_EQ(client.Write("one", 3), 1);
    for (int i = 0; i < 200 && closing.calls == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(closing.calls, 1);
    client.Write("two", 3);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(closing.calls, 1);
}

TEST_F(PipeChannelTest, AnUnsafeRuntimeFolderIsNotUsed) {
    const fs::path open = dir / "open";
    fs::create_directories(open);
    chmod(open.c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    // The open folder is passed over for the user's own folder under /tmp.
    EXPECT_EQ(CPipeChannel::RuntimeFolder(),
              "/tmp/vantora-" + std::to_string(static_cast<unsigned long>(geteuid())));
}

} // namespace
