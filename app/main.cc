// patmap: the program's entry. Takes the folder's lock, sets up the console,
// runs the program, and prints what standard error is to say once the
// terminal is given back.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/own_files.h"
#include "app/run.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace {

constexpr const char* kUsage =
    "usage: patmap\n"
    "\n"
    "patmap takes no arguments. Run it in the folder that holds the patent pages\n"
    "p1.htm, p2.htm, ...: it asks whether to run the downloader patget.exe first and\n"
    "the number of the first page, then extracts the pages into dBASE tables and\n"
    "writes the patent-number list, the inventor location statistics, the IPC class\n"
    "weights and the diversity report. Every file it reads, writes or deletes lies in\n"
    "the current folder.\n"
    "\n"
    "The README: " PATMAP_README "\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace patmap;
  // An argument starts no run: nothing is read, written or deleted.
  if (argc > 1) {
    const std::string_view arg = argv[1];
    const bool help = argc == 2 && (arg == "-h" || arg == "--help");
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  platform::install_break_handler();
  platform::FileSystem& files = platform::FileSystem::posix();

  // One run at a time in a folder: a second one would overwrite the first's
  // tables under it.
  platform::Notices before;
  std::unique_ptr<platform::FolderLock> lock;
  if (const platform::Status locked = files.lock_folder(&lock); !locked.ok()) {
    if (locked.code() == EWOULDBLOCK) {
      std::fputs("patmap: another patmap run is working in this folder\n", stderr);
      return 2;
    }
    before.push_back("patmap: the folder cannot be locked" + locked.in_parentheses() +
                     "; a second run in it would not have been stopped.");
  }
  platform::Notices stale;
  app::remove_stale_work_files(files, stale);
  for (const std::string& line : stale) before.push_back("patmap: " + line);

  app::RunOutcome outcome;
  try {
    auto console = platform::Console::make_default();
    outcome = app::run(*console, files);
  } catch (const std::exception& failure) {  // before any table was open
    outcome.status = 2;
    outcome.notices.push_back(std::string("patmap: run ended: unexpected failure: ") + failure.what());
  }  // the console gives the terminal back here
  for (const std::string& line : before) std::fprintf(stderr, "%s\n", line.c_str());
  for (const std::string& line : outcome.notices) std::fprintf(stderr, "%s\n", line.c_str());
  return outcome.status;
}
