// Test fixture: the built plug-in DLL loaded into the test process, with its module 0.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/plugin_library.h"
#include "test_paths.h"

namespace quarn {

class LoadedPluginTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library.Load(PluginPath(), nullptr, error)) << error;
    ASSERT_FALSE(library.Modules().empty());
    m = library.Modules()[0];
  }
  PluginLibrary library;
  VisModule* m = nullptr;
};

}  // namespace quarn
