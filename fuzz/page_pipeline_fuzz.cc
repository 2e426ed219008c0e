// Fuzz target for the page pipeline: the input is saved as the page p1.htm and
// goes through the page conversion, into freshly made record tables and
// through every section extractor, as a run takes a batch of one page.
// Whatever the page holds, this must never crash, hang or touch memory it does
// not own; errors the tables report are ignored, as a user answering Ignore
// would.
//
// The program works on the current folder, so at its first input the process
// moves into a folder of its own (on /dev/shm where there is one) and every
// input reuses it. The paths given on the command line are made absolute
// before libFuzzer reads them, so corpus folders and artifacts stay where the
// caller meant them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/convert.h"
#include "extract/page_loop.h"
#include "extract/tables.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/table.h"
#include "platform/workspace.h"

namespace {

namespace fs = std::filesystem;
using patmap::platform::FileSystem;
using patmap::platform::IgnoringErrorHandler;
using patmap::platform::Workspace;
namespace ex = patmap::extract;

// Removed at exit through this pointer, which outlives every static object.
const fs::path* work_folder = nullptr;

void move_into_work_folder() {
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  work_folder = new fs::path(base / ("patmap-page-fuzz-" + std::to_string(::getpid())));
  fs::create_directories(*work_folder);
  fs::current_path(*work_folder);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*work_folder, ignored);
  });
}

std::string read_whole(FileSystem& files, const std::string& path) {
  std::unique_ptr<patmap::platform::File> file;
  std::int64_t size = 0;
  if (!files.open_read(path, &file).ok() || !file->size(&size).ok()) std::abort();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!file->read_at(0, bytes.data(), bytes.size(), &got).ok() || got != bytes.size()) std::abort();
  return bytes;
}

// The record tables in their work areas, as create_record_tables() leaves them.
constexpr std::pair<int, const char*> kRecordTables[] = {
    {ex::kData, "data"}, {ex::kTi, "ti"},   {ex::kPatref, "patref"},   {ex::kLitref, "litref"},
    {ex::kInv, "inv"},   {ex::kAss, "ass"}, {ex::kUsclass, "usclass"}, {ex::kIntclass, "intclass"},
};

// Making the record tables costs more than most pages, so they are made once
// and every input starts from a copy of the files that made: the same empty
// tables, opened in the same work areas. The index file an earlier input left
// is made anew by the extraction before anything reads it.
class Pipeline {
 public:
  Pipeline() : tables_(ignore_, files_) {
    move_into_work_folder();
    ex::create_record_tables(tables_);
    tables_.close_all();
    std::vector<patmap::platform::FolderEntry> entries;
    if (!files_.list(&entries).ok()) std::abort();
    for (const auto& entry : entries) empty_tables_.emplace_back(entry.name, read_whole(files_, entry.name));
  }

  void run(std::string_view page) {
    for (const auto& [name, bytes] : empty_tables_) write_whole(name, bytes);
    for (const auto& [area, name] : kRecordTables) tables_.area(area).open(name);
    write_whole("p1.htm", page);

    ex::extract_pages(tables_, ignore_, ex::convert_pages(files_, ignore_, 1));
    tables_.close_all();
  }

 private:
  void write_whole(const std::string& path, std::string_view bytes) {
    std::unique_ptr<patmap::platform::File> file;
    if (!files_.create(path, &file).ok() || !file->write_at(0, bytes).ok()) std::abort();
  }

  FileSystem& files_ = FileSystem::posix();
  IgnoringErrorHandler ignore_;
  Workspace tables_;
  std::vector<std::pair<std::string, std::string>> empty_tables_;
};

bool is_path_flag(std::string_view arg) {
  for (std::string_view flag :
       {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=", "-merge_control_file="})
    if (arg.starts_with(flag)) return true;
  return false;
}

}  // namespace

// libFuzzer reads its flags after this: every path among them (and every
// corpus folder or input file) is made absolute, and crash inputs go to the
// starting folder unless told otherwise, as they would without the move.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const fs::path start = fs::current_path();
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && is_path_flag(arg)) {
      std::size_t eq = arg.find('=') + 1;
      std::string value = arg.substr(eq);
      bool trailing_slash = !value.empty() && value.back() == '/';
      if (!value.empty()) value = (start / value).lexically_normal().string();
      if (trailing_slash && value.back() != '/') value += '/';
      has_prefix = has_prefix || arg.starts_with("-artifact_prefix=");
      arg = arg.substr(0, eq) + value;
    } else if (i > 0 && !arg.starts_with("-")) {
      arg = (start / arg).lexically_normal().string();
    }
    args.push_back(std::move(arg));
  }
  if (!has_prefix) args.push_back("-artifact_prefix=" + start.string() + "/");
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pipeline* pipeline = new Pipeline;
  pipeline->run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
