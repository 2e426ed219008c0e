// For tests only: a fresh temporary folder that is the current folder while
// the object lives. The previous current folder comes back and the folder is
// removed afterwards. The current folder belongs to the whole process, so
// tests that use this must not run in parallel with others in one process
// (each test runs in its own process under ctest).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace patmap::testing {

class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto p = std::filesystem::temp_directory_path() / ("patmap-unit-" + std::to_string(rd()));
      if (std::filesystem::create_directory(p)) path_ = p;
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  static void write(const std::filesystem::path& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The whole file as bytes; "" when it is absent.
  static std::string read(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool exists(const std::filesystem::path& name) { return std::filesystem::exists(name); }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace patmap::testing
