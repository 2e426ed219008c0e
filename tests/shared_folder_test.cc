// Folders shared with other users: a run reads only the text copies it wrote
// itself, and says what became of the copies it could not write. The tests
// play two users, so they run the program as the user nobody (they need root).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/numbered.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

using patmap::testing::Launch;
using patmap::testing::numbered;
using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

std::string page_with_serial(const std::string& serial) {
  return page_of({"Serial No.:", "", "<B>" + serial + "</B></TD></TR>"});
}

// In a sticky folder (/tmp, a shared drop folder) another user's p3.txt can be
// neither deleted nor replaced: the run's own page 3 is read as empty, never
// as that file; and a copy past the batch is never read at all.
TEST(SharedFolder, AnotherUsersTextCopiesAreNeverReadAsPages) {
  TempDir dir, bin;
  Launch nobody;
  if (!patmap::testing::launch_as_nobody(bin, &nobody)) GTEST_SKIP() << "needs root to play two users";
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  for (int i = 1; i <= 5; ++i) dir.write(numbered("p", i, ".htm"), page_with_serial(numbered("S", i)));
  const std::string theirs = page_with_serial("THEIRS") + "\r\n";
  dir.write("p3.txt", theirs);  // root's files, which nobody may not touch
  dir.write("p6.txt", theirs);

  // Ignore both deletions in the dialog, start at 1, then Ignore the rest.
  const auto run = run_program(dir, "nii\r" + std::string(50, 'i'), nobody);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("the file cannot be erased: p3.txt (Operation not permitted)\nQuit or Ignore?"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("the file cannot be created: p3.txt (Operation not permitted)\nQuit or Ignore?"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.errors.find("patmap: the text copy p3.txt could not be made (Operation not permitted): its page was "
                            "read as empty.\n"),
            std::string::npos)
      << run.errors;
  std::vector<std::string> rows;
  for (auto& record : read_table(dir.file("ti"))) rows.push_back(record["nr"] + " " + record["applnr"]);
  EXPECT_EQ(rows, (std::vector<std::string>{"n1 S1", "n2 S2", "n3 ", "n4 S4", "n5 S5"}));
  EXPECT_EQ(dir.read("p3.txt"), theirs);
  EXPECT_EQ(dir.read("p6.txt"), theirs);
}

// In a folder the run may not write in, the note after the run says that the
// copies could not be made, not that the pages are missing.
TEST(SharedFolder, CopiesThatCannotBeMadeAreToldAsSuch) {
  TempDir dir, bin;
  Launch nobody;
  if (!patmap::testing::launch_as_nobody(bin, &nobody)) GTEST_SKIP() << "needs root to play two users";
  for (int i = 1; i <= 3; ++i) dir.write(numbered("p", i, ".htm"), page_with_serial(numbered("S", i)));
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const auto run = run_program(dir, "n\r" + std::string(200, 'i'), nobody);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.errors.find("patmap: 3 text copies could not be made, the first p1.txt (Permission denied): their "
                            "pages were read as empty.\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("missing;"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("no page was read"), std::string::npos) << run.errors;
}

}  // namespace
