#include "platform/com/ComClient.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRegistry.h"
#include "tests/kit/TestPaths.h"
#include "tests/platform/com/module/TestCounter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testkit::TempDir;

namespace {

constexpr Guid kOtherClass = MakeGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");

} // namespace

TEST(GuidTest, TextRoundTripAndMalformedTexts) {
    auto guid = Guid::FromText("{658cc640-0d49-48a5-94ca-edab3cf3a77e}");
    ASSERT_TRUE(guid.has_value());
    EXPECT_EQ(guid->ToText(), "{658CC640-0D49-48A5-94CA-EDAB3CF3A77E}");
    EXPECT_EQ(guid->data1, 0x658CC640u);
    EXPECT_EQ(guid->data4[7], 0x7E);
    EXPECT_EQ(Guid::FromText("658CC640-0D49-48A5-94CA-EDAB3CF3A77E"), guid);
    for (const char* bad :
         {"", "{}", "{658CC640-0D49-48A5-94CA-EDAB3CF3A77}",
          "{658CC640-0D49-48A5-94CA_EDAB3CF3A77E}", "{658CC64G-0D49-48A5-94CA-EDAB3CF3A77E}",
          "(658CC640-0D49-48A5-94CA-EDAB3CF3A77E)"})
        EXPECT_FALSE(Guid::FromText(bad).has_value()) << bad;
}

TEST(ComRegistryTest, RegisterFindReplaceUnregister) {
    TempDir dir;
    CComRegistry registry(dir / "sub" / "classes.reg");
    EXPECT_FALSE(registry.Find(CLSID_TestCounter).has_value()) << "no file yet";

    std::string error;
    ASSERT_TRUE(registry.Register(CLSID_TestCounter, "/opt/a/libone.so", &error)) << error;
    ASSERT_TRUE(registry.Register(kOtherClass, "/opt/b/libtwo.so", &error)) << error;
    ASSERT_TRUE(registry.Register(CLSID_TestCounter, "/opt/c/../c/libthree.so", &error)) << error;
    EXPECT_EQ(registry.Find(CLSID_TestCounter), fs::path("/opt/c/libthree.so"));
    EXPECT_EQ(registry.Find(kOtherClass), fs::path("/opt/b/libtwo.so"));

    ASSERT_TRUE(registry.Unregister(CLSID_TestCounter, &error)) << error;
    EXPECT_FALSE(registry.Find(CLSID_TestCounter).has_value());
    EXPECT_TRUE(registry.Find(kOtherClass).has_value());
    EXPECT_TRUE(registry.Unregister(CLSID_TestCounter, &error)) << "already gone";
}

TEST(ComRegistryTest, RelativePathsAreNeitherWrittenNorUsed) {
    TempDir dir;
    CComRegistry registry(dir / "classes.reg");
    std::string error;
    EXPECT_FALSE(registry.Register(CLSID_TestCounter, "libsignalcast.so", &error));
    EXPECT_FALSE(error.empty());

    // A hand-edited entry with a relative path, damaged lines and comments.
    std::ofstream(registry.File()) << "# comment\n"
                                   << "garbage line\n"
                                   << "{nonsense} = /x.so\n"
                                   << CLSID_TestCounter.ToText() << " = ./libcounter.so\n"
                                   << kOtherClass.ToText() << " = /opt/lib/libother.so\n";
    EXPECT_FALSE(registry.Find(CLSID_TestCounter).has_value());
    EXPECT_EQ(registry.Find(kOtherClass), fs::path("/opt/lib/libother.so"));

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(ComCreateInstance(registry, CLSID_TestCounter, IID_ITestCounter, &out, &error),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(error.find(CLSID_TestCounter.ToText()), std::string::npos) << error;
}

TEST(ComRegistryTest, DefaultFileIsInTheUsersConfigFolder) {
    fs::path file = CComRegistry::DefaultFile();
    EXPECT_TRUE(file.is_absolute());
    EXPECT_EQ(file.filename(), "com-classes.reg");
    EXPECT_EQ(file.parent_path().filename(), "vantora");
}

TEST(ComClientTest, SelfRegistrationThenCreation) {
    TempDir dir;
    CComRegistry registry(dir / "classes.reg");
    std::string error;
    ASSERT_EQ(ComRegisterServer(COM_TEST_MODULE, registry, &error), S_OK) << error;
    EXPECT_EQ(registry.Find(CLSID_TestCounter), fs::canonical(COM_TEST_MODULE));

    ComPtr<ITestCounter> counter;
    ASSERT_EQ(ComCreateInstance(registry, CLSID_TestCounter, IID_ITestCounter, counter, &error),
              S_OK)
        << error;
    EXPECT_EQ(counter->Increment(), 1);
    EXPECT_EQ(counter->Increment(), 2);

    // Copies share the object; the counter keeps its count through them.
    ComPtr<ITestCounter> copy = counter;
    EXPECT_EQ(copy->Increment(), 3);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(counter.As(IID_IUnknown, unknown), S_OK);
    ComPtr<IClassFactory> notOffered;
    EXPECT_EQ(counter.As(IID_IClassFactory, notOffered), E_NOINTERFACE);

    // A live object keeps its library loaded; once it is gone, the library may go.
    EXPECT_EQ(ComFreeUnusedLibraries(), 0);
    counter.Reset();
    copy.Reset();
    unknown.Reset();
    EXPECT_EQ(ComFreeUnusedLibraries(), 1);

    // Loaded again on demand.
    ASSERT_EQ(ComCreateInstance(registry, CLSID_TestCounter, IID_ITestCounter, counter, &error),
              S_OK)
        << error;
    EXPECT_EQ(counter->Increment(), 1);

    ASSERT_EQ(ComUnregisterServer(COM_TEST_MODULE, registry, &error), S_OK) << error;
    EXPECT_FALSE(registry.Find(CLSID_TestCounter).has_value());
}

TEST(ComClientTest, FailuresSayWhy) {
    TempDir dir;
    CComRegistry registry(dir / "classes.reg");
    std::string error;

    // Registration never takes a relative path, and never runs anything but the library.
    EXPECT_TRUE(FAILED(ComRegisterServer("libcom_test_module.so", registry, &error)));
    EXPECT_NE(error.find("not absolute"), std::string::npos) << error;
    EXPECT_TRUE(FAILED(ComRegisterServer(dir / "missing.so", registry, &error)));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;

    // A file that is no library.
    fs::path bogus = dir / "bogus.so";
    std::ofstream(bogus) << "not a shared library";
    EXPECT_TRUE(FAILED(ComRegisterServer(bogus, registry, &error)));
    EXPECT_NE(error.find("Cannot load"), std::string::npos) << error;

    // A class the library does not serve, and an interface its class does not offer.
    ASSERT_TRUE(registry.Register(kOtherClass, COM_TEST_MODULE, &error));
    ComPtr<ITestCounter> counter;
    EXPECT_EQ(ComCreateInstance(registry, kOtherClass, IID_ITestCounter, counter, &error),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(counter);
    ASSERT_EQ(ComRegisterServer(COM_TEST_MODULE, registry, &error), S_OK) << error;
    EXPECT_EQ(ComCreateInstance(registry, CLSID_TestCounter, IID_IClassFactory, counter, &error),
              E_NOINTERFACE);
    EXPECT_FALSE(counter);
}
