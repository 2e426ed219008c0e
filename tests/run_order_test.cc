// The start-up dialog and the run order, run end to end in a scratch folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/table.h"
#include "tests/support/errors.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

using patmap::testing::folder_files;
using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

// What standard error says after a run in a folder without a class table.
const std::string kNoClassTable =
    "patmap: ipc.dbf is missing: no class weights and no diversity were computed; the class outputs and ipc_rao.txt "
    "of an earlier run, if any, were left as they were.\n";

// A downloader stand-in: records that it ran, leaves one page behind and
// ends with `status`.
void install_fake_downloader(const TempDir& dir, int status = 0) {
  // The script writes a marker file and a fresh p1.htm, so a test can see both whether it ran and
  // whether its page was converted.
  dir.write("patget.exe",
            "#!/bin/sh\necho ran > downloader-ran\nprintf 'fresh\\n' > p1.htm\nexit " + std::to_string(status) + "\n");
  // Without the execute bit the program reports the file as one it cannot run, as a case below
  // shows.
  chmod(dir.file("patget.exe").c_str(), 0755);
}

TEST(RunOrder, DownloaderRunsOnEnterEscOrY) {
  // Enter, Esc, "y" and "Y" each answer yes to running the downloader.
  for (const char* first_key : {"\r", "\x1b", "y", "Y"}) {
    TempDir dir;
    install_fake_downloader(dir);
    dir.write("p1.htm", "old page\n");
    dir.write("p2.htm", "old page two\n");
    dir.write("p7.txt", "stale copy\n");
    // After the first key, one Enter accepts the start number and the other answers the wait for
    // the missing ipc.dbf.
    auto run = run_program(dir, std::string(first_key) + "\r\r");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(dir.exists("downloader-ran")) << "key " << int(first_key[0]);
    // The downloader writes only p1.htm, so the absence of p2.htm shows that the old pages were
    // deleted before it ran.
    EXPECT_FALSE(dir.exists("p2.htm"));  // every old page was deleted first
    EXPECT_FALSE(dir.exists("p7.txt"));
    // The text copy gets CR LF line ends.
    EXPECT_EQ(dir.read("p1.txt"), "fresh\r\n");  // the conversion took the downloaded page
    // The only notice on standard error is the one for the missing class table.
    EXPECT_EQ(run.errors, kNoClassTable);
  }
}

TEST(RunOrder, WithoutADownloaderTheAnswerKeepsThePages) {
  // The same batch is laid out in several folders, so each yes run can be compared with the run
  // that answered N.
  auto batch = [](const TempDir& dir) {
    dir.write("p1.htm", "one\n");
    dir.write("p2.htm", "two\n");
    dir.write("p7.txt", "stale copy\n");
  };
  TempDir skipped;
  batch(skipped);
  ASSERT_EQ(run_program(skipped, "n\r\r").status, 0);
  for (const char* first_key : {"\r", "\x1b", "y"}) {
    TempDir dir;
    batch(dir);
    auto run = run_program(dir, std::string(first_key) + "\r\r");
    EXPECT_EQ(run.status, 0) << run.output;
    // With no patget.exe the folder ends exactly as it does after N: the pages are kept and the
    // same files are left.
    EXPECT_EQ(folder_files(dir), folder_files(skipped)) << "key " << int(first_key[0]);  // as after "N"
    // The transcript echoes the key, showing Enter and Esc as "Y" and "y" as "y", and then gives
    // the notice.
    EXPECT_NE(run.output.find("first? \n" + std::string(first_key[0] == 'y' ? "y" : "Y") +
                              "\npatget.exe was not found; the pages are kept.\n"),
              std::string::npos)
        << run.output;
    // The same notice goes to standard error, ahead of the note about the missing class table.
    EXPECT_EQ(run.errors, "patmap: patget.exe was not found; the pages are kept.\n" + kNoClassTable);
  }
}

TEST(RunOrder, ADownloaderThatFailsIsReportedAndTheRunGoesOn) {
  TempDir dir;
  install_fake_downloader(dir, 3);
  dir.write("p2.htm", "old page two\n");
  // Exit status 3 is told on both outputs but does not stop the run, which ends with status 0.
  auto run = run_program(dir, "y\r\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("first? \ny\npatget.exe ended with exit status 3.\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "patmap: patget.exe ended with exit status 3.\n" + kNoClassTable);
  // The old pages were deleted before the downloader ran, whatever its result.
  EXPECT_FALSE(dir.exists("p2.htm"));
  EXPECT_EQ(dir.read("p1.txt"), "fresh\r\n");  // whatever pages it left are read
}

TEST(RunOrder, ADownloaderThisSystemCannotStartCostsNoPage) {
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> make;
    std::string why;
  };
  // These are three ways patget.exe can exist yet not start: a Windows program, a script without
  // the execute bit, and a folder. Each gives its own reason in the notice.
  const Case cases[] = {
      {"a Windows program with the execute bit",
       [](const TempDir& dir) {
         dir.write("patget.exe", std::string("MZ\x90\0\3\0\0\0", 8));
         chmod(dir.file("patget.exe").c_str(), 0755);
       },
       "cannot be run here: it is not a program of this system"},
      {"a file without the execute bit",
       [](const TempDir& dir) { dir.write("patget.exe", "#!/bin/sh\necho ran > downloader-ran\n"); },
       "cannot be run here: it is not executable for this user"},
      {"a folder", [](const TempDir& dir) { std::filesystem::create_directory(dir.path() / "patget.exe"); },
       "cannot be run here: it is a folder"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir);
    dir.write("p1.htm", "old page\n");
    dir.write("p2.htm", "old page two\n");
    // The check comes before any deletion, so both old pages stay and are converted as after N.
    auto run = run_program(dir, "y\r\r");
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
    const std::string line = "patget.exe " + c.why + "; the pages are kept.";
    EXPECT_NE(run.output.find("first? \ny\n" + line + "\n"), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_EQ(run.errors, "patmap: " + line + "\n" + kNoClassTable) << c.what;
    EXPECT_EQ(dir.read("p2.htm"), "old page two\n") << c.what;
    EXPECT_EQ(dir.read("p2.txt"), "old page two\r\n") << c.what;  // read as after "N"
    // The script in the second case was never started.
    EXPECT_FALSE(dir.exists("downloader-ran")) << c.what;
  }
}

TEST(RunOrder, OnlyTheRunsOwnPagesAndTextCopiesAreDeleted) {
  // These are names a user may keep beside the pages. A leading zero, a sign other than "-", an
  // extra extension or another stem keeps each from counting as a page or copy name.
  const std::vector<std::string> users = {"plan.txt", "Patent notes.txt", "portfolio.htm", "p01.htm",
                                          "p+4.txt",  "p5.txt.bak",       "target.dat"};
  auto lay_out = [&users](const TempDir& dir) {
    for (const std::string& name : users) dir.write(name, "the user's\n");
    dir.write("p1.htm", "page one\n");
    dir.write("P3.HTM", "old page\n");
    dir.write("p7.txt", "old copy\n");
    dir.write("P8.TXT", "old copy\n");
    dir.write("p-2.txt", "old copy\n");
    // p21.txt is a link to the user's target.dat. Deleting the copy removes the link and leaves
    // the target as it was.
    std::filesystem::create_symlink("target.dat", dir.path() / "p21.txt");
    // A named pipe with a copy's name is removed too.
    ASSERT_EQ(::mkfifo(dir.file("p22.txt").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "p23.txt");
  };
  // symlink_status looks at the entry itself, so a link counts as existing whatever its target.
  auto entry_exists = [](const TempDir& dir, const std::string& name) {
    return std::filesystem::exists(std::filesystem::symlink_status(dir.path() / name));
  };
  // The text copies go in both runs, the pages only when the downloader runs.
  for (const char* first_key : {"n", "y"}) {
    TempDir dir;
    lay_out(dir);
    if (first_key[0] == 'y') install_fake_downloader(dir);
    auto run = run_program(dir, std::string(first_key) + "\r\r");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.errors, kNoClassTable);
    for (const std::string& name : users) EXPECT_EQ(dir.read(name), "the user's\n") << name << " after " << first_key;
    // Numbered copies go whatever the case of their name, with a negative number too, and also
    // when they are a link or a pipe.
    for (const char* name : {"p7.txt", "P8.TXT", "p-2.txt", "p21.txt", "p22.txt"})
      EXPECT_FALSE(entry_exists(dir, name)) << name << " after " << first_key;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "p23.txt"));  // a folder is never deleted
    EXPECT_EQ(entry_exists(dir, "P3.HTM"), first_key[0] == 'n');         // the pages go only for the downloader
  }
}

TEST(RunOrder, AnyOtherKeySkipsTheDownloaderAndKeepsThePages) {
  // "n", "N", a digit and a blank each skip the downloader.
  for (const char* first_key : {"n", "N", "5", " "}) {
    TempDir dir;
    install_fake_downloader(dir);
    dir.write("p1.htm", "kept\n");
    dir.write("p7.txt", "stale copy\n");
    auto run = run_program(dir, std::string(first_key) + "\r\r");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(dir.exists("downloader-ran"));
    EXPECT_EQ(dir.read("p1.htm"), "kept\n");
    EXPECT_EQ(dir.read("p1.txt"), "kept\r\n");
    EXPECT_FALSE(dir.exists("p7.txt"));  // old text copies go in every run
    // The transcript holds the Ctrl-C hint on a line of its own.
    EXPECT_NE(run.output.find("\n(One can interrupt with Ctrl-C.) \n"), std::string::npos) << run.output;
  }
}

TEST(RunOrder, TheTranscriptShowsTheAnswers) {
  TempDir dir;
  dir.write("p10.htm", "ten");
  // The start number 10 is typed before its Enter.
  auto run = run_program(dir, "n10\r\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("first? \nn\nBegin with number"), std::string::npos) << run.output;
  // The start number is echoed right-aligned in ten characters: eight blanks and "10".
  EXPECT_NE(run.output.find("Any key >> \n        10\n"), std::string::npos) << run.output;
  // A page without a final line end is copied as it is, with no CR added.
  EXPECT_EQ(dir.read("p10.txt"), "ten");
}

TEST(RunOrder, NoInputDeletesNothing) {
  TempDir dir;
  install_fake_downloader(dir);
  dir.write("p1.htm", "page\n");
  dir.write("p1.txt", "copy\n");
  // With empty input the first answer never comes, so the run fails before deleting any page or
  // copy, before the downloader and before any table.
  auto run = run_program(dir, "");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(dir.read("p1.htm"), "page\n");
  EXPECT_EQ(dir.read("p1.txt"), "copy\n");
  EXPECT_FALSE(dir.exists("downloader-ran"));
  EXPECT_FALSE(dir.exists("ti.dbf"));
}

TEST(RunOrder, StartNumberZeroAndNegative) {
  TempDir dir;
  for (const char* n : {"-4", "-3", "-2", "-1", "0", "1"}) dir.write(std::string("p") + n + ".htm", n);
  // Starting at -3, the run reads p-3 to p1 and stops at the missing p2. p-4 lies below the start
  // and gets no copy.
  auto run = run_program(dir, "n-3\r\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(dir.exists("p-4.txt"));
  for (const char* n : {"-3", "-2", "-1", "0", "1"}) EXPECT_EQ(dir.read(std::string("p") + n + ".txt"), n);
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 5u);
  EXPECT_EQ(ti[0]["nr"], "n-3");
  // Records follow page order, so the fourth is page 0.
  EXPECT_EQ(ti[3]["nr"], "n0");

  TempDir zero;
  zero.write("p0.htm", "zero");
  zero.write("p1.htm", "one");
  run = run_program(zero, "n0\r\r");
  EXPECT_EQ(run.status, 0) << run.output;
  // Start 0 reads p0 and p1, giving two records.
  EXPECT_EQ(read_table(zero.file("ti")).size(), 2u);
}

TEST(RunOrder, AGapInThePageNumbersIsToldOnStandardErrorOnly) {
  struct Case {
    std::vector<std::string> pages;
    std::string notice;
  };
  // Only page files past the gap are counted, such as p4 and p9 after a missing p3. p0 lies below
  // the start 1 and is not counted.
  const Case cases[] = {
      {{"p1", "p2", "p4"}, "page file p3.htm is missing; 1 later page file was not read."},
      {{"p1", "p2", "p4", "p9"}, "page file p3.htm is missing; 2 later page files were not read."},
      {{"p2"}, "no page file p1.htm in this folder: no page was read; 1 later page file was not read."},
      {{"p0"}, "no page file p1.htm in this folder: no page was read."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& page : c.pages) dir.write(page + ".htm", page);
    auto run = run_program(dir, "n\ri\r");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.errors, "patmap: " + c.notice + "\n" + kNoClassTable);
    // Equal first and last positions mean the notice is in the transcript at most once.
    EXPECT_EQ(run.output.find(c.notice), run.output.rfind(c.notice)) << "in the transcript too:\n" << run.output;
  }
}

TEST(RunOrder, NoPageForTheStartNumberStillMakesEveryTable) {
  TempDir dir;
  dir.write("p2.htm", "two");
  // With no page the index "nr" of "ti.dbf" was never built: the location
  // statistics meet the platform's error for it, answered with Ignore.
  auto run = run_program(dir, "n\ri\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("nr.idx"), std::string::npos) << run.output;
  // Without p1.htm no page is read, so p2.htm is not even copied.
  EXPECT_FALSE(dir.exists("p2.txt"));
  // All eight output tables are still made, each empty.
  for (const char* table : {"ti", "patref", "litref", "inv", "ass", "usclass", "intclass", "words"}) {
    EXPECT_TRUE(dir.exists(std::string(table) + ".dbf")) << table;
    EXPECT_TRUE(read_table(dir.file(table)).empty()) << table;
  }
  EXPECT_FALSE(dir.exists("data.dbf"));  // the line table is erased after the extraction
}

TEST(RunOrder, MissingClassTableEndsTheRunAfterAKey) {
  TempDir dir;
  dir.write("p1.htm", "one");
  dir.write("p2.htm", "two");
  // These files stand for an earlier class computation, to show that the run leaves them alone.
  dir.write("vos.dbf", "earlier run");
  dir.write("ipc3.vec", "earlier run");
  auto run = run_program(dir, "n\r\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("The file ipc.dbf is missing."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Press any key to continue ... "), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("vos.dbf"), "earlier run");
  EXPECT_EQ(dir.read("ipc3.vec"), "earlier run");
  EXPECT_EQ(run.errors, kNoClassTable);
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 2u);
  // Without class weights each record's tc stays zero.
  for (auto& record : ti) EXPECT_EQ(record["tc"], " 0");

  // the key wait needs a key: without one the run ends as interrupted
  TempDir again;
  again.write("p1.htm", "one");
  // Status 130 is the interrupted end.
  EXPECT_EQ(run_program(again, "n\r").status, 130);
}

TEST(RunOrder, OneSimilarityMatrixAloneIsNotEnough) {
  TempDir dir;
  patmap::testing::FailingErrors errors;
  // An ipc.dbf with these fields and no records lets the class-weight step run.
  patmap::platform::Table::create(patmap::platform::FileSystem::posix(), dir.file("ipc"),
                                  {{"IPC", 'C', 4, 0},
                                   {"ID", 'N', 3, 0},
                                   {"LABEL", 'C', 20, 0},
                                   {"X", 'N', 6, 2},
                                   {"Y", 'N', 6, 2},
                                   {"WEIGHT", 'N', 6, 2},
                                   {"COUNT", 'N', 6, 0},
                                   {"CLUSTER", 'N', 4, 0}},
                                  errors);
  // Only cos_ipc3.dbf exists, so the diversity step finds cos_ipc4.dbf missing.
  dir.write("cos_ipc3.dbf", "");
  auto run = run_program(dir, "n\ri");  // Ignore: no page, so no index "nr"
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(dir.exists("ipc4.cls"));  // the class weights ran before the test for the matrices
  // The diversity file is not written.
  EXPECT_FALSE(dir.exists("ipc_rao.txt"));
  EXPECT_NE(run.errors.find("patmap: cos_ipc4.dbf is missing: the diversity was not computed; the ipc_rao.txt of an "
                            "earlier run, if any, was left as it was.\n"),
            std::string::npos)
      << run.errors;
}

}  // namespace
