// The twin in memory keeps the POSIX file system's contract: one table of
// cases, run on the disk (in a temporary folder) and on the twin, must come
// to the same results and leave the same folder.
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace patmap::testing {
namespace {

namespace p = patmap::platform;
using namespace std::string_literals;

// A folder to run a case in, with the means to lay out what the FileSystem
// itself does not make: folders, FIFOs, hard links.
class Folder {
 public:
  // Each case gets its own Folder. The two kinds differ only in where the names live, so the same
  // set_up and act run unchanged on both.
  virtual ~Folder() = default;
  virtual p::FileSystem& files() = 0;
  virtual void write(const std::string& name, const std::string& bytes) = 0;
  virtual void make_folder(const std::string& name) = 0;
  virtual void make_special(const std::string& name) = 0;
  virtual void link(const std::string& existing, const std::string& name) = 0;
};

class DiskFolder : public Folder {
 public:
  // The names are relative, so the POSIX file system and the std::filesystem calls below resolve
  // them against the same current folder.
  p::FileSystem& files() override { return p::FileSystem::posix(); }
  void write(const std::string& name, const std::string& bytes) override { dir_.write(name, bytes); }
  void make_folder(const std::string& name) override { std::filesystem::create_directory(name); }
  void make_special(const std::string& name) override { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }
  void link(const std::string& existing, const std::string& name) override {
    std::filesystem::create_hard_link(existing, name);
  }

 private:
  CurrentTempDir dir_;
};

class MemoryFolder : public Folder {
 public:
  p::FileSystem& files() override { return fs_; }
  void write(const std::string& name, const std::string& bytes) override { fs_.write(name, bytes); }
  void make_folder(const std::string& name) override { fs_.make_folder(name); }
  void make_special(const std::string& name) override { fs_.make_special(name); }
  void link(const std::string& existing, const std::string& name) override { fs_.link(existing, name); }

 private:
  MemoryFileSystem fs_;
};

// Turns a Status into text, so that results from both folders compare as plain strings: "ok", or
// the reason, such as "No such file or directory".
std::string outcome(const p::Status& s) { return s.ok() ? "ok" : s.reason(); }

// What the folder holds, seen through the FileSystem alone: "name=bytes" for
// a file, "name/" for a folder, "name|" for anything else, in name order.
std::string contents(p::FileSystem& files) {
  std::vector<p::FolderEntry> entries;
  if (!files.list(&entries).ok()) return "cannot be listed";
  // list() promises no order, and the disk and the map need not agree, so the entries are sorted
  // by name before the text is built.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::string out;
  for (const p::FolderEntry& e : entries) {
    if (!out.empty()) out += ' ';
    switch (files.kind(e.name)) {
      case p::EntryKind::kRegular:
        out += e.name + "=" + read_file(files, e.name);
        break;
      case p::EntryKind::kFolder:
        out += e.name + "/";
        break;
      default:
        out += e.name + "|";
    }
  }
  return out;
}

// Creates `name` holding `bytes`.
std::string create(p::FileSystem& files, const std::string& name, const std::string& bytes) {
  std::unique_ptr<p::File> file;
  p::Status s = files.create(name, &file);
  // The file is written at offset 0 only if create succeeded. A failed create reports its own
  // reason.
  if (s.ok()) s = file->write_at(0, bytes);
  return outcome(s);
}

// The whole file behind `file`.
std::string bytes_of(p::File& file) {
  std::int64_t size = 0;
  EXPECT_TRUE(file.size(&size).ok());
  // The buffer is as long as the reported size and is cut back to what read_at delivered. A failed
  // read returns its reason instead of bytes.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  const p::Status s = file.read_at(0, bytes.data(), bytes.size(), &got);
  bytes.resize(got);
  return s.ok() ? bytes : outcome(s);
}

// In each case, set_up lays out the folder and act makes the FileSystem calls, returning them as
// text to compare with result. After that, contents() is compared with after.
struct Case {
  const char* what;
  std::function<void(Folder&)> set_up;
  std::function<std::string(p::FileSystem&)> act;  // what the calls came to
  std::string result;
  std::string after;  // contents() afterwards
};

// The calls of a case are chained with <<, which makes them in order.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"create replaces a file", [](Folder& f) { f.write("a", "old, longer"); },
       [](p::FileSystem& fs) { return create(fs, "a", "new"); }, "ok", "a=new"},
      {"create replaces a hard link, not the file behind it",
       [](Folder& f) {
         f.write("b", "keep");
         f.link("b", "a");
       },
       [](p::FileSystem& fs) { return create(fs, "a", "mine"); }, "ok", "a=mine b=keep"},
      {"create replaces a FIFO", [](Folder& f) { f.make_special("a"); },
       [](p::FileSystem& fs) { return create(fs, "a", ""); }, "ok", "a="},
      {"create leaves a folder, and makes nothing in a missing one", [](Folder& f) { f.make_folder("d"); },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         // Creating over a folder fails and leaves the folder alone. A name with '/' leads through
         // a missing folder, so nothing is made, and after shows only "d/".
         out << create(fs, "d", "x") << "; " << create(fs, "missing/x", "x");
         return out.str();
       },
       "Is a directory; No such file or directory", "d/"},
      {"only regular files are opened",
       [](Folder& f) {
         f.make_folder("d");
         f.make_special("f");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         for (const char* name : {"d", "f", "missing", "missing/x"}) {
           std::unique_ptr<p::File> file;
           // Each name is opened for reading and then for writing, so the expected text holds two
           // reasons per name, in the order d, f, missing, missing/x.
           out << outcome(fs.open_read(name, &file)) << ", " << outcome(fs.open_write(name, &file)) << "; ";
         }
         return out.str();
       },
       "is a folder, Is a directory; not a regular file, not a regular file; "
       "No such file or directory, No such file or directory; No such file or directory, No such file or directory; ",
       "d/ f|"},
      {"a file written past its end, cut and read", [](Folder& f) { f.write("a", "abcdef"); },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         std::unique_ptr<p::File> file;
         out << outcome(fs.open_write("a", &file));
         // Writing "xy" at offset 8 of the six-byte "abcdef" fills offsets 6 and 7 with zero
         // bytes, giving "abcdef\0\0xy". The expected string uses the s suffix, so those NULs
         // count.
         out << ", " << outcome(file->write_at(8, "xy")) << ", " << bytes_of(*file);
         out << ", " << outcome(file->write_at(-1, "z")) << ", " << outcome(file->truncate(3));
         std::int64_t size = 0;
         // got starts at 9, so that the later read past the end visibly sets it to 0.
         std::size_t got = 9;
         char buffer[4];
         out << ", " << outcome(file->size(&size)) << " " << size;
         // After truncate(3) the file holds "abc", so asking for 4 bytes at offset 1 yields only
         // "bc".
         out << ", " << outcome(file->read_at(1, buffer, 4, &got)) << " " << std::string(buffer, got);
         out << ", " << outcome(file->read_at(10, buffer, 4, &got)) << " " << got;
         out << ", " << outcome(file->read_at(-1, buffer, 4, &got));
         out << ", " << (file->writable() ? "writable" : "read-only");
         return out.str();
       },
       "ok, ok, abcdef\0\0xy, Invalid argument, ok, ok 3, ok bc, ok 0, Invalid argument, writable"s, "a=abc"},
      {"a file opened for reading is not written", [](Folder& f) { f.write("a", "abc"); },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         std::unique_ptr<p::File> file;
         // A handle from open_read refuses write_at and truncate with the same reason the disk
         // gives, and the file keeps "abc".
         out << outcome(fs.open_read("a", &file)) << ", " << outcome(file->write_at(0, "x")) << ", "
             << outcome(file->truncate(0)) << ", " << (file->writable() ? "writable" : "read-only");
         return out.str();
       },
       "ok, Bad file descriptor, Bad file descriptor, read-only", "a=abc"},
      {"an open file keeps its bytes when its name is replaced or erased",
       [](Folder& f) {
         f.write("a", "first");
         f.write("b", "second");
         f.write("c", "third");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         std::unique_ptr<p::File> a, b, c;
         out << outcome(fs.open_read("a", &a)) << outcome(fs.open_read("b", &b)) << outcome(fs.open_write("c", &c));
         // create puts a new file under a, erase drops b, and rename moves that new file onto c.
         // The write then goes through the handle still open on c's old file.
         out << ", " << create(fs, "a", "new") << " " << outcome(fs.erase("b")) << " " << outcome(fs.rename("a", "c"))
             << " " << outcome(c->write_at(0, "T"));
         // Each handle still reads its original file: "first", "second", and c's old "third",
         // which the write made "Third". Only the new file, now named c, is left in the folder.
         out << ", " << bytes_of(*a) << " " << bytes_of(*b) << " " << bytes_of(*c);
         return out.str();
       },
       "okokok, ok ok ok ok, first second Third", "c=new"},
      {"rename replaces its target",
       [](Folder& f) {
         f.write("a", "1");
         f.write("b", "2");
         f.make_special("f");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         // The first rename puts a's "1" over b's "2". The second moves it over the FIFO, so only
         // f=1 remains.
         out << outcome(fs.rename("a", "b")) << " " << outcome(fs.rename("b", "f"));
         return out.str();
       },
       "ok ok", "f=1"},
      {"rename of what is missing, or into a missing folder", [](Folder& f) { f.write("a", "1"); },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         out << outcome(fs.rename("b", "a")) << "; " << outcome(fs.rename("a", "missing/a"));
         return out.str();
       },
       "No such file or directory; No such file or directory", "a=1"},
      {"rename between files and folders",
       [](Folder& f) {
         f.write("a", "1");
         f.make_folder("d");
         f.make_folder("e");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         // A file may not replace a folder, nor a folder a file, and each refusal gives its own
         // reason. An empty folder may replace another, and a folder may take a free name, so e
         // becomes g.
         out << outcome(fs.rename("a", "d")) << "; " << outcome(fs.rename("d", "a")) << "; "
             << outcome(fs.rename("d", "e")) << "; " << outcome(fs.rename("e", "g"));
         return out.str();
       },
       "Is a directory; Not a directory; ok; ok", "a=1 g/"},
      {"rename to itself, or between two names of one file",
       [](Folder& f) {
         f.write("a", "1");
         f.link("a", "b");
         f.make_folder("d");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         // Renaming a name to itself, or to another name of the same file, succeeds and changes
         // nothing, so both a and b stay.
         out << outcome(fs.rename("a", "a")) << " " << outcome(fs.rename("a", "b")) << " "
             << outcome(fs.rename("d", "d"));
         return out.str();
       },
       "ok ok ok", "a=1 b=1 d/"},
      {"erase removes a name; what is missing is erased already",
       [](Folder& f) {
         f.write("a", "1");
         f.link("a", "b");
         f.make_special("f");
         f.make_folder("d");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         // Erasing one of a file's two names leaves the other with the bytes. A missing name, even
         // one behind '/', counts as erased; only the folder is refused.
         out << outcome(fs.erase("a")) << " " << outcome(fs.erase("f")) << " " << outcome(fs.erase("missing")) << " "
             << outcome(fs.erase("missing/x")) << "; " << outcome(fs.erase("d"));
         return out.str();
       },
       "ok ok ok ok; Is a directory", "b=1 d/"},
      {"kinds and the list",
       [](Folder& f) {
         f.write("a", "1");
         f.link("a", "b");
         f.make_folder("d");
         f.make_special("f");
       },
       [](p::FileSystem& fs) {
         std::ostringstream out;
         // Kinds print as their enum numbers. Here a and b give 1, d gives 2, f gives 3 and a
         // missing name gives 0, and exists() is true for the first four only.
         for (const char* name : {"a", "b", "d", "f", "missing", "missing/x"})
           out << static_cast<int>(fs.kind(name)) << (fs.exists(name) ? "+ " : "- ");
         std::vector<p::FolderEntry> entries;
         out << outcome(fs.list(&entries));
         std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
         for (const p::FolderEntry& e : entries)
           out << " " << e.name << (e.regular ? ":regular" : "") << (e.folder ? ":folder" : "");
         return out.str();
       },
       "1+ 1+ 2+ 3+ 0- 0- ok a:regular b:regular d:folder f", "a=1 b=1 d/ f|"},
      {"one lock on the folder at a time, and no lock file", [](Folder&) {},
       [](p::FileSystem& fs) {
         std::ostringstream out;
         std::unique_ptr<p::FolderLock> first, second;
         // The second attempt fails while the first lock is held, and it leaves second empty.
         out << outcome(fs.lock_folder(&first)) << ", " << outcome(fs.lock_folder(&second))
             << (second ? " held" : " not held");
         // Dropping the first handle frees the lock. The empty after string shows that locking
         // made no entry in the folder.
         first.reset();
         out << ", " << outcome(fs.lock_folder(&second));
         return out.str();
       },
       "ok, Resource temporarily unavailable not held, ok", ""},
      {"syncs", [](Folder&) {},
       [](p::FileSystem& fs) {
         std::ostringstream out;
         std::unique_ptr<p::File> file;
         out << create(fs, "a", "1") << " ";
         out << outcome(fs.open_write("a", &file)) << " ";
         out << outcome(file->sync()) << " " << outcome(fs.sync_folder());
         return out.str();
       },
       "ok ok ok ok", "a=1"},
  };
  return all;
}

class FileSystemTwin : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<Folder> folder() const {
    // true selects the memory folder and false the disk one.
    if (GetParam()) return std::make_unique<MemoryFolder>();
    return std::make_unique<DiskFolder>();
  }
};

TEST_P(FileSystemTwin, KeepsThePosixContract) {
  for (const Case& c : cases()) {
    // Each case gets a fresh folder, destroyed at the end of the iteration, so one case's files
    // never reach the next.
    std::unique_ptr<Folder> folder = this->folder();
    c.set_up(*folder);
    // All cases share one test, so each failure is tagged with the case's what.
    EXPECT_EQ(c.act(folder->files()), c.result) << c.what;
    EXPECT_EQ(contents(folder->files()), c.after) << c.what;
  }
}

// The instances are named "memory" and "disk" rather than by their bool, so a failure says which
// file system broke the contract.
INSTANTIATE_TEST_SUITE_P(Both, FileSystemTwin, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "memory" : "disk"; });

// What only the twin offers the tests: files laid out and looked at by name,
// whether a file was written, and files the user may not write (which the
// disk cannot show here: the tests run as root).
TEST(MemoryFileSystem, FilesAreLaidOutAndLookedAtByName) {
  MemoryFileSystem fs;
  fs.write("a", "one");
  fs.link("a", "b");
  // Both names share one file, so the write through b changes what a reads.
  fs.write("b", "two");  // through the other name, as a write to the file
  EXPECT_EQ(fs.read("a"), "two");
  fs.make_folder("d");
  // read gives "" both for a folder and for a missing name. Writing to the folder then turns d
  // into a regular file.
  EXPECT_EQ(fs.read("d"), "");
  EXPECT_EQ(fs.read("missing"), "");
  fs.write("d", "now a file");
  EXPECT_EQ(fs.kind("d"), p::EntryKind::kRegular);

  const std::uint64_t before = fs.modified("a");
  std::unique_ptr<p::File> file;
  ASSERT_TRUE(fs.open_write("a", &file).ok());
  char c;
  std::size_t got;
  EXPECT_TRUE(file->read_at(0, &c, 1, &got).ok());
  EXPECT_TRUE(file->write_at(3, "").ok());
  // Neither the one-byte read nor the zero-byte write changes the number.
  EXPECT_EQ(fs.modified("a"), before) << "neither a read nor an empty write changes the file";
  EXPECT_TRUE(file->write_at(0, "T").ok());
  const std::uint64_t written = fs.modified("a");
  EXPECT_NE(written, before);
  EXPECT_TRUE(file->truncate(1).ok());
  // Cutting the file counts as a change, just as the one-byte write did.
  EXPECT_NE(fs.modified("a"), written);
  fs.write("c", "T");
  ASSERT_TRUE(fs.rename("c", "a").ok());
  // Both names now hold "T", but a names the file that was c while b still names the original, so
  // their numbers differ.
  EXPECT_NE(fs.modified("a"), fs.modified("b")) << "replaced by another file";
  EXPECT_EQ(fs.modified("missing"), 0u);

  fs.set_read_only("b");
  // Only opening for writing is refused; reading still works.
  EXPECT_EQ(fs.open_write("b", &file).reason(), "Permission denied");
  EXPECT_TRUE(fs.open_read("b", &file).ok());
  // create replaces the name with a new file that is not read-only, so open_write succeeds
  // afterwards.
  EXPECT_EQ(create(fs, "b", "replaced"), "ok") << "the folder's business, not the file's";
  EXPECT_TRUE(fs.open_write("b", &file).ok());
}

}  // namespace
}  // namespace patmap::testing
