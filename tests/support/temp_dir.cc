/*
 * Moves whole files as bytes to and from the disk or a FileSystem, and manages temporary folders
 * for tests. TempDir makes a unique folder with mkdtemp and removes it on destruction unless
 * keep() was called. CurrentTempDir also makes that folder the process's current folder and
 * restores the previous one on destruction. folder_files snapshots a folder's regular files and
 * blanks a table's update date through without_date, so runs on different days compare equal.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/bytes.h"

namespace patmap::testing {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(platform::FileSystem& fs, const std::string& path) {
  std::unique_ptr<platform::File> file;
  std::int64_t size = 0;
  if (!fs.open_read(path, &file).ok() || !file->size(&size).ok()) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  // A failed read keeps nothing, and a short read is trimmed to the bytes that arrived.
  if (!file->read_at(0, bytes.data(), bytes.size(), &got).ok()) got = 0;
  bytes.resize(got);
  return bytes;
}

bool write_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes) {
  std::unique_ptr<platform::File> file;
  return fs.create(path, &file).ok() && file->write_at(0, bytes).ok();
}

TempDir::TempDir() {
  std::string name = (fs::temp_directory_path() / "patmap-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so name must be a writable buffer ending in
  // those six characters.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = name;
}

TempDir::~TempDir() {
  if (keep_) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

// The base TempDir is built first, so path() already names the new folder when the current folder
// is switched.
CurrentTempDir::CurrentTempDir() : previous_(fs::current_path()) { fs::current_path(path()); }

CurrentTempDir::~CurrentTempDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename();
    files[name] = name.ends_with(".dbf") ? without_date(dir.read(name)) : dir.read(name);
  }
  return files;
}

}  // namespace patmap::testing
