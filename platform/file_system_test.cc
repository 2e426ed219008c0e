/*
 * Tests the POSIX file system in a temporary current folder: how entries are classed and listed,
 * the folder lock, which entries open_read and open_write turn away, and create replacing links
 * instead of writing through them. It also covers erase, the work-file replacement with its
 * failure paths, and the ByteFile handles built over it. Each test begins with a CurrentTempDir
 * and then names its entries relative to the current folder. It makes the entries with
 * std::filesystem or mkfifo and checks them through FileSystem::posix().
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

using namespace patmap::platform;
using patmap::testing::CurrentTempDir;

namespace {

FileSystem& disk() { return FileSystem::posix(); }

// One read of at most 1 << 16 bytes, so a longer file comes back cut. A failed read (-1) gives an
// empty string, since a negative count is taken as 0.
std::string read_all(const std::string& path) {
  ByteFile in = ByteFile::open_read(disk(), path);
  std::string bytes(1 << 16, '\0');
  long n = in.read(bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

}  // namespace

// kind() stats through links, so link.htm counts as regular, while a link to nothing falls back to
// lstat and is kOther. exists() therefore holds for it.
TEST(FileSystem, KindsOfEntries) {
  CurrentTempDir dir;
  dir.write("a.htm", "x");
  std::filesystem::create_directory("folder.htm");
  ASSERT_EQ(::mkfifo("fifo.htm", 0600), 0);
  std::filesystem::create_symlink("a.htm", "link.htm");
  std::filesystem::create_symlink("nowhere", "dangling.htm");
  std::filesystem::create_symlink("folder.htm", "folder-link.htm");
  struct Case {
    const char* name;
    EntryKind kind;
  };
  const Case cases[] = {
      {"a.htm", EntryKind::kRegular},  {"b.htm", EntryKind::kMissing},    {"folder.htm", EntryKind::kFolder},
      {"fifo.htm", EntryKind::kOther}, {"link.htm", EntryKind::kRegular}, {"dangling.htm", EntryKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(disk().kind(c.name), c.kind) << c.name;
  EXPECT_FALSE(disk().exists("b.htm"));
  EXPECT_TRUE(disk().exists("dangling.htm"));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(disk().list(&entries).ok());
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& x, const FolderEntry& y) { return x.name < y.name; });
  // Six entries are made (b.htm never is). After sorting, "a.htm" is first, ahead of the names
  // starting with d, f and l.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].name, "a.htm");
  EXPECT_TRUE(entries[0].regular);
  // Only a.htm is a regular file itself: a link is reported by its own type, not by what it leads
  // to.
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_FALSE(entries[i].regular) << entries[i].name;
  // Only the folder itself: a link to one is a link.
  for (const FolderEntry& entry : entries) EXPECT_EQ(entry.folder, entry.name == "folder.htm") << entry.name;
}

TEST(FileSystem, OneLockOnTheFolderAtATime) {
  CurrentTempDir dir;
  std::unique_ptr<FolderLock> first, second;
  ASSERT_TRUE(disk().lock_folder(&first).ok());
  const Status held = disk().lock_folder(&second);
  // flock taken through a second open of the folder conflicts with the first, even in the same
  // process. LOCK_NB makes it fail at once rather than wait.
  EXPECT_EQ(held.code(), EWOULDBLOCK);
  // A failed lock leaves the out-parameter untouched.
  EXPECT_EQ(second, nullptr);
  first.reset();  // released with its handle
  EXPECT_TRUE(disk().lock_folder(&second).ok());
  // The lock is on the folder itself, so nothing appears in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no lock file
}

TEST(FileSystem, OnlyRegularFilesAreRead) {
  CurrentTempDir dir;
  std::filesystem::create_directory("p1.htm");
  ASSERT_EQ(::mkfifo("p2.htm", 0600), 0);  // must not block the run
  // The link is followed to a device, which fstat shows is not regular. p4.htm does not exist at
  // all.
  std::filesystem::create_symlink("/dev/zero", "p3.htm");
  for (const char* name : {"p1.htm", "p2.htm", "p3.htm", "p4.htm"}) {
    std::unique_ptr<File> file;
    Status s = disk().open_read(name, &file);
    EXPECT_FALSE(s.ok()) << name;
    EXPECT_FALSE(s.reason().empty()) << name;
  }
  std::unique_ptr<File> file;
  // A missing file has no detail, so the reason is the system's text for ENOENT.
  EXPECT_EQ(disk().open_read("p4.htm", &file).reason(), "No such file or directory");
}

// Outputs are new files of the folder: a link of the same name, symbolic or
// hard, is replaced, and what it led to is left alone.
TEST(FileSystem, CreateMakesANewFileInsteadOfWritingThroughALink) {
  CurrentTempDir dir;
  std::filesystem::create_directory("outside");
  dir.write("outside/secret.txt", "keep me");
  dir.write("outside/linked.txt", "keep me too");
  std::filesystem::create_symlink("outside/secret.txt", "list.txt");
  std::filesystem::create_symlink("outside/new.txt", "p3.txt");  // leads nowhere yet
  std::filesystem::create_hard_link("outside/linked.txt", "cit_inv.txt");
  // A symbolic link, a link to nothing, and a hard link are all unlinked first, and a fresh file
  // is made with O_EXCL under the same name.
  for (const char* name : {"list.txt", "p3.txt", "cit_inv.txt"}) {
    ByteFile out = ByteFile::create(disk(), name);
    ASSERT_TRUE(out.ok()) << name;
    EXPECT_EQ(out.write("mine"), 4);
    out.close();
    EXPECT_FALSE(std::filesystem::is_symlink(name)) << name;
    EXPECT_EQ(dir.read(name), "mine");
  }
  EXPECT_EQ(dir.read("outside/secret.txt"), "keep me");
  EXPECT_EQ(dir.read("outside/linked.txt"), "keep me too");
  // O_NOFOLLOW and the unlink beforehand keep the dangling link from creating its target.
  EXPECT_FALSE(std::filesystem::exists("outside/new.txt"));
  std::filesystem::create_directory("folder.txt");
  // create refuses a folder with EISDIR and no detail, so the reason is the system's text.
  EXPECT_EQ(ByteFile::create(disk(), "folder.txt").status().reason(), "Is a directory");

  // Opening an existing file for writing never goes through a link either.
  std::filesystem::create_symlink("outside/secret.txt", "ti.dbf");
  std::unique_ptr<File> file;
  // O_NOFOLLOW makes the open fail with ELOOP, told as "is a symbolic link".
  EXPECT_FALSE(disk().open_write("ti.dbf", &file).ok());
}

TEST(FileSystem, EraseRemovesTheEntryItself) {
  CurrentTempDir dir;
  dir.write("target.txt", "x");
  std::filesystem::create_symlink("target.txt", "link.txt");
  EXPECT_TRUE(disk().erase("link.txt").ok());
  EXPECT_TRUE(disk().exists("target.txt"));
  EXPECT_TRUE(disk().erase("target.txt").ok());
  EXPECT_TRUE(disk().erase("target.txt").ok());  // silent when absent
  std::filesystem::create_directory("folder");
  // unlink does not remove a folder, so erase reports it and the folder stays.
  EXPECT_FALSE(disk().erase("folder").ok());
  EXPECT_TRUE(std::filesystem::exists("folder"));
}

TEST(FileSystem, ReplaceFileLeavesNoWorkFile) {
  CurrentTempDir dir;
  dir.write("nr.idx", "old");
  ASSERT_TRUE(replace_file(disk(), "nr.idx", "new bytes").ok());
  EXPECT_EQ(dir.read("nr.idx"), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(work_file_name("nr.idx")));

  // Into a folder that does not exist: fails, and leaves nothing behind.
  Status s = replace_file(disk(), "no/such/nr.idx", "x");
  // create fails on the missing folder, so nothing is written or renamed. The reason is the
  // create's ENOENT.
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.in_parentheses(), " (No such file or directory)");
}

// A work file is put in place whole, or not at all: when its sync or its
// rename fails it is removed and the old file stays.
TEST(FileSystem, CommitWorkFilePutsTheWorkFileInPlaceOrRemovesIt) {
  CurrentTempDir dir;
  dir.write("a.dbf", "old");
  std::unique_ptr<File> work;
  ASSERT_TRUE(disk().create("a.dbf.tmp", &work).ok());
  ASSERT_TRUE(work->write_at(0, "new").ok());
  EXPECT_TRUE(commit_work_file(disk(), *work, "a.dbf.tmp", "a.dbf").ok());
  EXPECT_EQ(dir.read("a.dbf"), "new");
  EXPECT_FALSE(dir.exists("a.dbf.tmp"));

  std::filesystem::create_directories("folder.dbf/inside");
  ASSERT_TRUE(disk().create("folder.dbf.tmp", &work).ok());
  // Renaming a file onto a folder that is not empty fails. commit_work_file then erases the work
  // file and leaves the folder and its content alone.
  EXPECT_FALSE(commit_work_file(disk(), *work, "folder.dbf.tmp", "folder.dbf").ok());
  EXPECT_FALSE(dir.exists("folder.dbf.tmp"));
  EXPECT_TRUE(dir.exists("folder.dbf/inside"));

  // The work file's sync is made to fail with EIO, so the commit stops before the rename.
  patmap::testing::FaultInjectingFileSystem failing(disk());
  failing.fail_on("a.dbf.tmp", patmap::testing::FsCall::kSync, EIO);
  Status s = replace_file(failing, "a.dbf", "newer");
  EXPECT_EQ(s.reason(), "Input/output error");
  // a.dbf keeps "new" from the first commit, and the work file is gone.
  EXPECT_EQ(dir.read("a.dbf"), "new");
  EXPECT_FALSE(dir.exists("a.dbf.tmp"));
}

TEST(ByteFiles, ReadGivesTheCountThenZeroAtTheEnd) {
  CurrentTempDir dir;
  std::string bytes(1000, 'a');
  bytes[10] = '\0';
  bytes[11] = '\r';
  bytes[12] = '\x1a';
  dir.write("in.bin", bytes);
  ByteFile in = ByteFile::open_read(disk(), "in.bin");
  ASSERT_TRUE(in.ok());
  char buf[512];
  // 1000 bytes come as 512, then the remaining 488, then 0 at every later read. The NUL, CR and
  // 0x1a bytes come back as written.
  EXPECT_EQ(in.read(buf, 512), 512);
  EXPECT_EQ(std::string(buf, 512), bytes.substr(0, 512));  // no translation
  EXPECT_EQ(in.read(buf, 512), 488);
  EXPECT_EQ(in.read(buf, 512), 0);
  EXPECT_EQ(in.read(buf, 512), 0);
}

TEST(ByteFiles, CreateTruncatesAndWritesRawBytes) {
  CurrentTempDir dir;
  dir.write("out.txt", "old content that is longer");
  {
    ByteFile out = ByteFile::create(disk(), "out.txt");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.write("a\nb\r\n"), 5);
    // An empty write succeeds with a count of 0.
    EXPECT_EQ(out.write(""), 0);
  }  // closed by the destructor
  // Creating over the longer old file leaves only the new bytes.
  EXPECT_EQ(read_all("out.txt"), "a\nb\r\n");
}

TEST(ByteFiles, AFailedOpenOrCreateGivesAHandleThatAlwaysFails) {
  CurrentTempDir dir;
  char buf[16];
  ByteFile missing = ByteFile::open_read(disk(), "missing.htm");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().reason(), "No such file or directory");
  // A failed open gives a handle whose reads and writes all return -1.
  EXPECT_EQ(missing.read(buf, sizeof buf), -1);
  EXPECT_EQ(missing.write("x"), -1);
  missing.close();  // harmless

  ByteFile nowhere = ByteFile::create(disk(), "no/such/folder/out.txt");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.write("x"), -1);
  EXPECT_EQ(nowhere.read(buf, sizeof buf), -1);

  std::filesystem::create_directory("p1.htm");
  ByteFile folder = ByteFile::open_read(disk(), "p1.htm");
  EXPECT_FALSE(folder.ok());
  EXPECT_EQ(folder.read(buf, sizeof buf), -1);

  dir.write("r.txt", "abc");
  ByteFile r = ByteFile::open_read(disk(), "r.txt");
  // The file is opened without write access, so write_at refuses it with EBADF.
  EXPECT_EQ(r.write("x"), -1);  // opened for reading only
}

TEST(ByteFiles, MovingTakesTheFileAlong) {
  CurrentTempDir dir;
  ByteFile a = ByteFile::create(disk(), "m.txt");
  ByteFile b = std::move(a);
  EXPECT_FALSE(a.ok());  // NOLINT(bugprone-use-after-move): the moved-from handle fails
  EXPECT_EQ(a.write("x"), -1);
  EXPECT_EQ(b.write("y"), 1);
  ByteFile c;
  c = std::move(b);
  EXPECT_EQ(c.write("z"), 1);
  c.close();
  // The two writes follow one another rather than both landing at offset 0, so the handle carries
  // its write position through both moves.
  EXPECT_EQ(dir.read("m.txt"), "yz");
}
