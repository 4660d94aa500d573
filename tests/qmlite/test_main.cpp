// The main of qmlite's tests: GoogleTest's, except in a child process that the tests
// started to run one of their bodies (child_process.h).
#include <gtest/gtest.h>

#include "child_process.h"

int main(int argc, char** argv) {
  if (std::optional<int> status = qmlite_test::Child::RunIfChild(argc, argv)) return *status;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
