#include "core/LogSettingsRules.h"

#include <gtest/gtest.h>

namespace {

TEST(LogSettingsRulesTest, RefusalsOfTheLoggingPage) {
    const char* kCaption = "Log Tab Validation Error";
    const struct {
        const char* file;
        int mode;
        int size;
        uint32_t period;
        uint32_t time;
        const char* text; // nullptr: accepted
    } cases[] = {
        {"", 0, 100, 0, 0, "The log file name cannot be skipped."},
        {"a.log", LOG_CONSTRAINT_NONE, 0, 0, 999999999, nullptr},
        {"a.log", LOG_CONSTRAINT_SIZE, 1, 0, 0, nullptr},
        {"a.log", LOG_CONSTRAINT_SIZE, 2048, 0, 0, nullptr},
        {"a.log", LOG_CONSTRAINT_SIZE, 0, 0, 0, "The file size must be between 1 and 2048"},
        {"a.log", LOG_CONSTRAINT_SIZE, 2049, 0, 0, "The file size must be between 1 and 2048"},
        {"a.log", LOG_CONSTRAINT_PERIOD, 0, 60000, 0, nullptr},
        {"a.log", LOG_CONSTRAINT_PERIOD, 0, 59999, 0,
         "The period must be between 00:00:01 and 99:59:59"},
        {"a.log", LOG_CONSTRAINT_PERIOD, 0, 359999000, 0, nullptr},
        {"a.log", LOG_CONSTRAINT_PERIOD, 0, 360000000, 0,
         "The period must be between 00:00:01 and 99:59:59"},
        {"a.log", LOG_CONSTRAINT_TIME, 0, 0, 0, nullptr},
        {"a.log", LOG_CONSTRAINT_TIME, 0, 0, 86399000, nullptr},
        {"a.log", LOG_CONSTRAINT_TIME, 0, 0, 86400000,
         "The time must be between 00:00:00 and 23:59:59"},
    };
    for (const auto& c : cases) {
        auto error = ValidateLogSettings(c.file, c.mode, c.size, c.period, c.time);
        if (!c.text) {
            EXPECT_FALSE(error) << c.mode << " " << c.size << " " << c.period << " " << c.time;
            continue;
        }
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->text, c.text);
        EXPECT_EQ(error->caption, *c.file ? kCaption : "Missing Log File Name");
    }
}

} // namespace
