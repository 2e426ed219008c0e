// The whole program on the sample batch (a dozen pages, the class table and
// both similarity matrices), run once per injection point: the 1st, 2nd, ...
// call of a kind fails, until a run meets no failure at all. Each run is
// answered with Quit, and again with Ignore. Whatever happens, every table,
// memo and index file left behind must be sound, and the user's files must be
// as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "tests/in_process_run.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_checks.h"
#include "tests/support/program.h"
#include "tools/synthetic_batch.h"

namespace {

namespace fs = std::filesystem;
using patmap::testing::FaultInjectingFileSystem;
using patmap::testing::FsCall;
using patmap::testing::read_file;

using Batch = patmap::testing::SampleBatch;

struct Outcome {
  int status = -1;
  long failures = 0;       // calls made to fail
  std::string transcript;  // what the headless console printed
  std::vector<std::string> notices;
  std::vector<std::string> unsound;
};

// The program as main runs it on `disk`, with `keys` on its input, in a fresh
// folder; `inspect` looks at the folder before it goes.
Outcome run_on(const Batch& batch, FaultInjectingFileSystem& disk, const std::string& keys,
               const std::function<void(const fs::path&)>& inspect = {}) {
  patmap::testing::CurrentTempDir folder;
  batch.link_into(folder.path());
  patmap::testing::InProcessRun run = patmap::testing::run_in_process(disk, keys);
  Outcome outcome;
  outcome.status = run.status;
  outcome.notices = std::move(run.notices);
  outcome.transcript = std::move(run.transcript);
  outcome.failures = disk.failures();
  // The user's files are checked apart: they must not change at all.
  outcome.unsound = patmap::testing::unsound_files(folder.path(), batch.names());
  if (inspect) inspect(folder.path());
  return outcome;
}

Outcome run_once(const Batch& batch, FsCall call, long n, int error, bool sticky, const std::string& keys) {
  FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
  disk.fail(call, n, error, sticky);
  return run_on(batch, disk, keys);
}

using patmap::testing::sample_batch;

struct Injection {
  FsCall call;
  int error;
  bool sticky;  // a full disk stays full
};

class FaultInjection : public ::testing::TestWithParam<Injection> {};

TEST_P(FaultInjection, EveryPointLeavesSoundFiles) {
  const Batch& batch = sample_batch();
  const Injection injection = GetParam();
  const std::string quit = "n\r\rq";
  const std::string ignore = "n\r\r" + std::string(5000, 'i');
  long points = 0;
  for (long n = 1;; ++n) {
    bool any = false;
    for (const std::string* keys : {&quit, &ignore}) {
      Outcome o = run_once(batch, injection.call, n, injection.error, injection.sticky, *keys);
      const char* answer = keys == &quit ? "Quit" : "Ignore";
      EXPECT_TRUE(o.unsound.empty()) << patmap::testing::fs_call_name(injection.call) << " " << n << ", " << answer
                                     << ": " << (o.unsound.empty() ? "" : o.unsound.front());
      // Quit ends with 1 and is asked once (a second question would find no
      // answer: 130); Ignore goes on (or runs out of answers). 2 would be a
      // failure the program did not expect.
      const bool expected =
          keys == &quit ? (o.status == 0 || o.status == 1) : (o.status == 0 || o.status == 1 || o.status == 130);
      EXPECT_TRUE(expected) << patmap::testing::fs_call_name(injection.call) << " " << n << ", " << answer
                            << ": status " << o.status;
      // No failure passes in silence: a short or missing file is never left
      // behind a run that said nothing and ended well.
      if (o.failures > 0) {
        EXPECT_TRUE(o.status != 0 || o.transcript.find("Quit or Ignore?") != std::string::npos)
            << patmap::testing::fs_call_name(injection.call) << " " << n << ", " << answer
            << ": the failure passed in silence";
      }
      any = any || o.failures > 0;
    }
    if (!any) break;
    ++points;
  }
  EXPECT_TRUE(batch.changed_inputs().empty());
  std::printf("%s (%s): %ld injection points\n", patmap::testing::fs_call_name(injection.call),
              std::strerror(injection.error), points);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FaultInjection,
    ::testing::Values(Injection{FsCall::kWrite, ENOSPC, true}, Injection{FsCall::kWrite, EIO, false},
                      Injection{FsCall::kOpen, EACCES, false}, Injection{FsCall::kCreate, EACCES, false},
                      Injection{FsCall::kRead, EIO, false}, Injection{FsCall::kTruncate, EIO, false},
                      Injection{FsCall::kRename, EIO, false}, Injection{FsCall::kErase, EACCES, false},
                      Injection{FsCall::kSync, EIO, false}),
    [](const ::testing::TestParamInfo<Injection>& info) {
      return std::string(patmap::testing::fs_call_name(info.param.call)) + (info.param.sticky ? "Sticky" : "Once");
    });

// After a full disk and Quit, the tables left are read whole by a reader
// nobody here wrote (Debian's python3-dbfread), as users' other tools will
// read them: at points spread over the whole run.
TEST(FullDisk, TablesLeftAreReadByAnIndependentReader) {
  const char* script = R"PY(
import sys, dbfread
for path in sys.argv[1:]:
    for record in dbfread.DBF(path, encoding='latin-1', char_decode_errors='strict'):
        pass
)PY";
  if (patmap::testing::run_program(fs::temp_directory_path(), "", {"/usr/bin/python3", {"-c", "import dbfread"}})
          .status != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  const Batch& batch = sample_batch();
  const std::vector<std::string> inputs = batch.names();
  int read = 0;
  for (long n = 1;; n += 9) {
    FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
    disk.fail(FsCall::kWrite, n, ENOSPC, /*sticky=*/true);
    Outcome o = run_on(batch, disk, "n\r\rq", [&](const fs::path& folder) {
      std::vector<std::string> args = {"-c", script};
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".dbf" && std::find(inputs.begin(), inputs.end(), name) == inputs.end())
          args.push_back(name);
      }
      if (args.size() == 2) return;
      patmap::testing::RunResult r = patmap::testing::run_program(folder, "", {"/usr/bin/python3", args});
      EXPECT_EQ(r.status, 0) << "write " << n << ":\n" << r.output;
      ++read;
    });
    if (o.failures == 0) break;
  }
  EXPECT_GT(read, 10);
}

// A file the system will not let the program create or write: the question
// says which file and gives the system's reason.
TEST(SystemErrors, TheQuestionGivesTheSystemsReason) {
  struct Case {
    const char* path;
    FsCall call;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {"temp.dbf.tmp", FsCall::kCreate, EACCES, "the file cannot be created: temp.dbf (Permission denied)"},
      {"ti.dbf", FsCall::kWrite, ENOSPC, "the table file cannot be written: ti.dbf (No space left on device)"},
      {"ti.dbf", FsCall::kOpen, EACCES, "the file cannot be opened: ti.dbf (Permission denied)"},
      {"list0.txt.tmp", FsCall::kCreate, EROFS, "cannot create: file 'list0.txt' (Read-only file system)"},
      // A sync that fails is a write that fails.
      {"ti.dbf", FsCall::kSync, EIO, "the table file cannot be written: ti.dbf (Input/output error)"},
      {"ti.dbt", FsCall::kSync, EIO, "the memo file cannot be written: ti.dbt (Input/output error)"},
      {"nr.idx.tmp", FsCall::kSync, EIO, "the index file cannot be written: nr.idx (Input/output error)"},
  };
  for (const Case& c : cases) {
    FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
    disk.fail_on(c.path, c.call, c.error);
    Outcome o = run_on(sample_batch(), disk, "n\r\rq");
    EXPECT_EQ(o.status, 1) << c.message;
    EXPECT_NE(o.transcript.find(std::string(c.message) + "\nQuit or Ignore?"), std::string::npos)
        << c.message << "\n"
        << o.transcript.substr(0, 2000);
    EXPECT_TRUE(o.unsound.empty()) << c.message << ": " << o.unsound.front();
  }
}

// A folder in the place of the structure table: every table made from it,
// and everything read from those, fails. Each file is asked about once per
// phase, and the repeats are counted on standard error after the run, in
// place of tens of thousands of questions.
TEST(SystemErrors, OneIgnoreStandsForAFilesFailuresInAPhase) {
  patmap::testing::CurrentTempDir folder;
  sample_batch().link_into(folder.path());
  // The sample's class table and matrices, with 200 pages of a batch of its own.
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().extension() == ".htm") fs::remove(entry.path());
  patmap::tools::write_batch(folder.path(), 200, 5, 1);
  fs::create_directory(folder.path() / "temp.dbf");
  const patmap::testing::InProcessRun run =
      patmap::testing::run_in_process(patmap::platform::FileSystem::posix(), "n\r\r" + std::string(1000, 'i'));
  EXPECT_EQ(run.status, 0);
  std::size_t questions = 0;
  for (std::size_t at = run.transcript.find("Quit or Ignore?"); at != std::string::npos;
       at = run.transcript.find("Quit or Ignore?", at + 1))
    ++questions;
  EXPECT_GT(questions, 0u);
  EXPECT_LE(questions, 30u) << run.transcript.substr(0, 3000);
  bool counted = false;
  for (const std::string& line : run.notices) counted = counted || line.find("not asked again.") != std::string::npos;
  EXPECT_TRUE(counted);
}

// The same from the built program in a folder where it may not create files.
// Permissions do not stop root, so as root the program runs as the user nobody.
TEST(SystemErrors, AFolderWithoutWritePermissionGivesTheSystemsReason) {
  using fs::perms;
  patmap::testing::TempDir dir, bin;
  fs::permissions(dir.path(), perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                                  perms::others_read | perms::others_exec);
  patmap::testing::Launch launch;
  if (!patmap::testing::launch_as_nobody(bin, &launch) && ::access(dir.path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "not root, and the folder without write permission can be written all the same";
  }
  const patmap::testing::RunResult run = patmap::testing::run_program(dir, "n\r\rq", launch);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("\nthe file cannot be created: temp.dbf (Permission denied)\nQuit or Ignore? (q/i) \n"),
            std::string::npos)
      << run.output;
  fs::permissions(dir.path(), perms::owner_all);
}

// A failure the program does not expect (here: memory runs out as the fifth
// page is read) still closes every table: the four patent records that were
// only cached until then are on disk.
TEST(UnexpectedFailure, EveryTableIsClosedAndTheRunEndsWithStatus2) {
  class OutOfMemoryAt : public FaultInjectingFileSystem {
   public:
    using FaultInjectingFileSystem::FaultInjectingFileSystem;
    patmap::platform::Status open_read(const std::string& path,
                                       std::unique_ptr<patmap::platform::File>* file) override {
      if (path == "p5.txt") throw std::bad_alloc();
      return FaultInjectingFileSystem::open_read(path, file);
    }
  };
  OutOfMemoryAt disk(patmap::platform::FileSystem::posix());
  std::string ti;
  Outcome o =
      run_on(sample_batch(), disk, "n\r\r", [&ti](const fs::path& folder) { ti = read_file(folder / "ti.dbf"); });
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.notices, std::vector<std::string>{"patmap: run ended: unexpected failure: std::bad_alloc"});
  EXPECT_TRUE(o.unsound.empty()) << o.unsound.front();
  ASSERT_GE(ti.size(), 8u);
  EXPECT_EQ(static_cast<unsigned char>(ti[4]), 4u) << "the records of pages 1 to 4";
}

}  // namespace
