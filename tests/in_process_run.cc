#include "tests/in_process_run.h"

#include <cstdio>
#include <cstdlib>

#include "app/run.h"
#include "platform/console.h"

namespace patmap::testing {

InProcessRun run_in_process(platform::FileSystem& files, const std::string& keys) {
  std::FILE* in = fmemopen(const_cast<char*>(keys.data()), keys.size(), "r");
  char* printed = nullptr;
  std::size_t printed_size = 0;
  std::FILE* out = open_memstream(&printed, &printed_size);
  InProcessRun result;
  {
    auto console = platform::Console::make_headless(in, out);
    app::RunOutcome run = app::run(*console, files);
    result.status = run.status;
    result.notices = std::move(run.notices);
  }
  std::fclose(in);
  std::fclose(out);
  result.transcript.assign(printed, printed_size);
  std::free(printed);
  return result;
}

}  // namespace patmap::testing
