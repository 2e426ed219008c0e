/*
 * Checks that the program, started in a new empty temporary folder, exits with status 0, and shows
 * its output when it does not.
 */
#include <gtest/gtest.h>

#include "tests/e2e_util.h"

using patmap::testing::TempDir;
using patmap::testing::run_program;

TEST(Startup, RunsInAnEmptyFolderAndExits) {
  TempDir dir;
  auto result = run_program(dir, "");
  EXPECT_EQ(result.status, 0) << result.output;
}
