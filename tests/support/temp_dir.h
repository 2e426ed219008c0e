// Temporary folders for tests, and whole files read and written as bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace patmap::testing {

// The whole file as bytes; "" when it is absent or cannot be read.
std::string read_file(const std::filesystem::path& path);
// Makes `path` hold exactly `bytes`.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The same through a FileSystem (the disk, its twin in memory, a wrapper):
// the whole file `path` as bytes, "" when it cannot be read; and `path` made
// a new file holding exactly `bytes`, false when that fails.
std::string read_file(platform::FileSystem& fs, const std::string& path);
bool write_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes);

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. The current folder is left alone.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` (a file, or a table name without extension) in the folder.
  std::string file(const std::filesystem::path& name) const { return (path_ / name).string(); }
  void write(const std::filesystem::path& name, std::string_view bytes) const { write_file(path_ / name, bytes); }
  std::string read(const std::filesystem::path& name) const { return read_file(path_ / name); }
  bool exists(const std::filesystem::path& name) const { return std::filesystem::exists(path_ / name); }
  // Leaves the folder behind, for a look at what a failed check found.
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// A TempDir that is the current folder while it lives; the previous current
// folder comes back afterwards. The current folder belongs to the whole
// process: under ctest each test runs in a process of its own.
class CurrentTempDir : public TempDir {
 public:
  CurrentTempDir();
  ~CurrentTempDir();

 private:
  std::filesystem::path previous_;
};

// The regular files of `dir` by name, each as its bytes, with the date of a
// table's last update blanked (see without_date): runs on different days
// write different dates.
std::map<std::string, std::string> folder_files(const TempDir& dir);

}  // namespace patmap::testing
