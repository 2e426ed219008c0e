// Helpers for the table engine's tests: a scratch folder and error handlers
// that record or quit.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/error.h"

namespace patmap::platform::testing {

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("patmap-table-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The path of `name` inside the folder (a table name without extension, or a file).
  std::string operator()(std::string_view name) const { return (path_ / name).string(); }
  std::string read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

class RecordingErrors : public ErrorHandler {
 public:
  void report(const Error& error) override { seen.push_back(error); }
  std::vector<Error> seen;
  std::string messages() const {
    std::string all;
    for (const Error& e : seen) all += e.message + " [" + e.subject + "]\n";
    return all;
  }
};

class QuittingErrors : public ErrorHandler {
 public:
  void report(const Error& error) override {
    seen.push_back(error);
    throw RunEnded(1, error.message);
  }
  std::vector<Error> seen;
};

// Little-endian and byte helpers for checking files.
inline unsigned byte_at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s.at(i)); }
inline unsigned le16_at(const std::string& s, std::size_t i) { return byte_at(s, i) | byte_at(s, i + 1) << 8; }
inline unsigned long le32_at(const std::string& s, std::size_t i) {
  return le16_at(s, i) | static_cast<unsigned long>(le16_at(s, i + 2)) << 16;
}
inline unsigned long be32_at(const std::string& s, std::size_t i) {
  return static_cast<unsigned long>(byte_at(s, i)) << 24 | byte_at(s, i + 1) << 16 | byte_at(s, i + 2) << 8 |
         byte_at(s, i + 3);
}

// A file's bytes with the three date bytes of a table header blanked out.
inline std::string without_date(std::string dbf) {
  if (dbf.size() >= 4) dbf.replace(1, 3, 3, '\0');
  return dbf;
}

}  // namespace patmap::platform::testing
