#include "core/SecretProtection.h"

#include "core/Log.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kPrefix = "vsec1:";
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

std::mutex g_keyLock;
std::string g_keyFileOverride; // guarded by g_keyLock

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

std::string DefaultKeyFile() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/vantora/secret.key";
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return std::string(home) + "/.config/vantora/secret.key";
    return {};
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The key's folder must be ours and closed to others' writes, or someone else could put a key
// of their choosing in place of ours.
bool IsSafeFolder(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakePrivateFolder(const std::string& folder) {
    if (IsSafeFolder(folder))
        return true;
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        LogError("The key folder %s is writable by others or not owned by this user; no secret "
                 "is stored",
                 folder.c_str());
        return false;
    }
    std::string parent = FolderOf(folder);
    if (parent != folder && stat(parent.c_str(), &info) != 0 && !MakePrivateFolder(parent))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        LogError("Unable to create the key folder %s: %s", folder.c_str(), strerror(errno));
        return false;
    }
    return IsSafeFolder(folder);
}

enum class KeyRead { Ok, Missing, Refused };

KeyRead ReadKey(const std::string& path, Key& key) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return KeyRead::Missing;
        LogError("Unable to open the key file %s: %s", path.c_str(), strerror(errno));
        return KeyRead::Refused;
    }
    struct stat info {};
    const char* problem = nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        problem = "it is not a plain file";
    else if (info.st_uid != geteuid())
        problem = "it belongs to another user";
    else if ((info.st_mode & 077) != 0)
        problem = "others may read or change it (its mode must be 0600)";
    else if (info.st_size != static_cast<off_t>(key.size()))
        problem = "it has the wrong size";
    else if (!IsSafeFolder(FolderOf(path)))
        problem = "its folder is writable by others";
    else if (read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
        problem = "it cannot be read";
    close(fd);
    if (problem) {
        LogError("The key file %s is refused: %s", path.c_str(), problem);
        return KeyRead::Refused;
    }
    return KeyRead::Ok;
}

// Writes a fresh key beside its place and links it in, so that of two instances making the key
// at once, one wins and the other reads the winner's key.
bool CreateKey(const std::string& path, Key& key) {
    if (!MakePrivateFolder(FolderOf(path)))
        return false;
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        LogError("Unable to create the key file %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    randombytes_buf(key.data(), key.size());
    bool ok = fchmod(fd, 0600) == 0 &&
              write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              fsync(fd) == 0;
    close(fd);
    int linkError = 0;
    if (ok && link(temporary.c_str(), path.c_str()) != 0)
        linkError = errno;
    unlink(temporary.c_str());
    if (!ok) {
        LogError("Unable to write the key file %s", path.c_str());
        return false;
    }
    if (linkError == EEXIST)
        return ReadKey(path, key) == KeyRead::Ok;
    if (linkError != 0) {
        LogError("Unable to create the key file %s: %s", path.c_str(), strerror(linkError));
        return false;
    }
    return true;
}

bool LoadKey(bool createWhenMissing, Key& key) {
    if (sodium_init() < 0) {
        LogError("The cryptography library could not be initialised; no secret is stored");
        return false;
    }
    std::lock_guard<std::mutex> guard(g_keyLock);
    std::string path = g_keyFileOverride.empty() ? DefaultKeyFile() : g_keyFileOverride;
    if (path.empty()) {
        LogError("No place for the key file (HOME is not set); no secret is stored");
        return false;
    }
    switch (ReadKey(path, key)) {
    case KeyRead::Ok:
        return true;
    case KeyRead::Refused:
        return false;
    case KeyRead::Missing:
        if (!createWhenMissing) {
            LogError("The key file %s is missing; a protected secret cannot be read", path.c_str());
            return false;
        }
        return CreateKey(path, key);
    }
    return false;
}

} // namespace

void SetSecretKeyFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_keyLock);
    g_keyFileOverride = path;
}

std::string GetSecretKeyFile() {
    std::lock_guard<std::mutex> guard(g_keyLock);
    return g_keyFileOverride.empty() ? DefaultKeyFile() : g_keyFileOverride;
}

bool IsProtectedSecret(std::string_view text) {
    return text.substr(0, kPrefix.size()) == kPrefix;
}

std::optional<std::string> ProtectSecret(std::string_view secret) {
    KeyHolder holder;
    if (!LoadKey(true, holder.key))
        return std::nullopt;
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      secret.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          nonce, holder.key.data());
    std::string text(sodium_base64_encoded_len(sealed.size(), kBase64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), kBase64Variant);
    text.resize(std::strlen(text.c_str()));
    return std::string(kPrefix) + text;
}

std::optional<std::string> UnprotectSecret(std::string_view text) {
    if (!IsProtectedSecret(text))
        return std::nullopt;
    text.remove_prefix(kPrefix.size());
    if (text.empty()) {
        LogError("A protected secret of the options file is damaged");
        return std::nullopt;
    }
    std::vector<unsigned char> sealed(text.size());
    size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, kBase64Variant) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        LogError("A protected secret of the options file is damaged");
        return std::nullopt;
    }
    KeyHolder holder;
    if (!LoadKey(false, holder.key))
        return std::nullopt;
    const unsigned char* nonce = sealed.data();
    size_t sealedLength = length - crypto_secretbox_NONCEBYTES;
    std::string secret(sealedLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, sealedLength, nonce,
                                   holder.key.data()) != 0) {
        LogError("A protected secret of the options file is damaged or was sealed under "
                 "another key");
        return std::nullopt;
    }
    return secret;
}
