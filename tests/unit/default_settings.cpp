// Every test starts from the settings of a fresh engine process.
#include <gtest/gtest.h>

#include "interface/options.h"

namespace {

class DefaultSettings : public testing::Environment {
  public:
    void SetUp() override { set_default_settings(); }
};

const testing::Environment* const DEFAULT_SETTINGS = testing::AddGlobalTestEnvironment(new DefaultSettings);

}  // namespace
