// Test entry: the offscreen platform (test discovery runs the binaries at build time), a settings
// directory of its own, and one application object for every test of the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/IApplication.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Dialogs remember where they were; tests must neither share that nor leave it to the user.
  char config[] = "/tmp/veldspar-test-config-XXXXXX";
  if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
  ::testing::InitGoogleTest(&argc, argv);
  IApplication::current();
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return result;
}
