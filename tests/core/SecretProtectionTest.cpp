#include "core/SecretProtection.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SecretProtectionTest : public ::testing::Test {
protected:
    void SetUp() override { SetSecretKeyFile(m_key.string()); }
    void TearDown() override { SetSecretKeyFile(""); }

    testkit::TempDir m_dir;
    fs::path m_key = m_dir / "keys" / "secret.key";
};

TEST_F(SecretProtectionTest, RoundTripMakesAPrivateKey) {
    std::optional<std::string> sealed = ProtectSecret("s3cret pass");
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(IsProtectedSecret(*sealed));
    EXPECT_EQ(sealed->find("s3cret"), std::string::npos);
    EXPECT_EQ(UnprotectSecret(*sealed), "s3cret pass");

    EXPECT_EQ(fs::status(m_key).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(fs::status(m_key.parent_path()).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(fs::file_size(m_key), 32u);

    // A fresh nonce each time.
    EXPECT_NE(ProtectSecret("s3cret pass"), sealed);
    EXPECT_EQ(UnprotectSecret(*ProtectSecret("")), "");
}

TEST_F(SecretProtectionTest, KeyFilesOthersCouldReadOrSwapAreRefused) {
    std::optional<std::string> sealed = ProtectSecret("pw");
    ASSERT_TRUE(sealed);

    fs::permissions(m_key, fs::perms(0644));
    EXPECT_FALSE(UnprotectSecret(*sealed));
    EXPECT_FALSE(ProtectSecret("pw"));
    fs::permissions(m_key, fs::perms(0600));

    fs::permissions(m_key.parent_path(), fs::perms(0777));
    EXPECT_FALSE(UnprotectSecret(*sealed));
    fs::permissions(m_key.parent_path(), fs::perms(0700));

    fs::path real = m_dir / "real.key";
    fs::rename(m_key, real);
    fs::create_symlink(real, m_key);
    EXPECT_FALSE(UnprotectSecret(*sealed));
    fs::remove(m_key);
    fs::rename(real, m_key);
    EXPECT_EQ(UnprotectSecret(*sealed), "pw");

    std::ofstream(m_key, std::ios::app) << "x"; // wrong size
    EXPECT_FALSE(UnprotectSecret(*sealed));
}

TEST_F(SecretProtectionTest, DamagedTextsAndOtherKeysGiveNothing) {
    std::optional<std::string> sealed = ProtectSecret("pw");
    ASSERT_TRUE(sealed);
    std::string flipped = *sealed;
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(UnprotectSecret(flipped));
    EXPECT_FALSE(UnprotectSecret("vsec1:"));
    EXPECT_FALSE(UnprotectSecret("vsec1:!!!not base64"));
    EXPECT_FALSE(UnprotectSecret("plain text"));

    fs::remove(m_key);
    EXPECT_FALSE(UnprotectSecret(*sealed)) << "a missing key is not made up to read";
    EXPECT_FALSE(fs::exists(m_key));
    ASSERT_TRUE(ProtectSecret("other")); // makes a new key
    EXPECT_FALSE(UnprotectSecret(*sealed));
}

} // namespace
