// Test entry: the offscreen platform (test discovery runs the binaries at build time) and one
// application object for every test of the binary.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/IApplication.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  IApplication::current();
  return RUN_ALL_TESTS();
}
