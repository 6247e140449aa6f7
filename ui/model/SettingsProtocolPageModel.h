#pragma once

#include <array>
#include <span>

class CConfiguration;

// The "Protocol Filters" page without its controls: five switches of the analyzers, any
// combination accepted.
class CSettingsProtocolPageModel {
public:
    struct BoxRow {
        int control;
        const char* caption;
        const char* group;
    };
    static constexpr size_t kBoxCount = 5;
    using Checks = std::array<bool, kBoxCount>;

    // SIP, H.323, media, rogue audio, rogue video: the order of the boxes and of storing.
    static std::span<const BoxRow> Boxes();
    static Checks Load(const CConfiguration& options);
    // Stores the five switches and writes them to the log ("Vantora Options : ..."), also when
    // nothing changed.
    static void Store(const Checks& checks, CConfiguration& options);
};
