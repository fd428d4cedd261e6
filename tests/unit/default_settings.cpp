// Every test starts from the settings of a fresh engine process.
#include <gtest/gtest.h>

#include "interface/options.h"
#include "interface/report.h"

namespace {

class DefaultSettings : public testing::Environment {
  public:
    void SetUp() override {
        set_default_settings();
        use_xboard_mode(0);
    }
};

const testing::Environment* const DEFAULT_SETTINGS = testing::AddGlobalTestEnvironment(new DefaultSettings);

}  // namespace

// A row's default passes the row's own checks and reads back as written, so
// a fresh process shows it as the option's value.
TEST(OptionDefaults, EachDefaultIsAValueOfItsRow) {
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++) {
        const EngineOption& o = ENGINE_OPTIONS[i];
        if (!o.default_value) continue;
        char why[OPTION_REASON_SIZE] = "";
        EXPECT_EQ(set_engine_option(o.protocols, o.name, o.default_value, why), 1) << o.name << ": " << why;
        EXPECT_STREQ(o.value(), o.default_value) << o.name;
    }
}
