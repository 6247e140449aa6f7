// Any bytes as the options file, protected SMTP password included: the load must give each key
// its value or its default, open a protected password under the key or keep it as it stands, and
// the save and the next load must cope with whatever the first load kept.
#include "core/Configuration.h"
#include "core/SecretProtection.h"
#include "tests/kit/FuzzFiles.h"

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// A key of fixed bytes, so that the seeds' protected passwords open and an input that damages
// one replays the same way. The seeds were sealed under it (tests/data/fuzz/configuration/).
void PlaceKey() {
    const std::filesystem::path keys = testkit::FuzzFolder::Path() / "keys";
    if (mkdir(keys.c_str(), 0700) != 0)
        std::abort();
    std::array<uint8_t, 32> key{};
    for (size_t index = 0; index < key.size(); ++index)
        key[index] = static_cast<uint8_t>(index);
    const std::filesystem::path file =
        testkit::FuzzFolder::Write("keys/secret.key", key.data(), key.size());
    if (chmod(file.c_str(), 0600) != 0)
        std::abort();
    SetSecretKeyFile(file.string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool keyPlaced = (PlaceKey(), true);
    (void)keyPlaced;
    const std::string folder = testkit::FuzzFolder::Path().string();
    testkit::FuzzFolder::Write("Vantora.cfg", data, size);

    CConfiguration options;
    options.Load("", 1, folder);
    (void)options.GetLoadProblem();
    (void)options.OptionsLogLines();
    if (options.Save() == 1) {
        const std::string password = options.GetSMTPPassword();
        CConfiguration again;
        again.Load("", 1, folder);
        // A password that was read is sealed by the save and opened by the next load unchanged.
        if (again.GetSMTPPassword() != password)
            std::abort();
    }
    // The same bytes as a protected text of their own.
    (void)UnprotectSecret(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
