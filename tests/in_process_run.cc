/*
 * Runs the whole program inside the test process on a given file layer, feeding it keys from a
 * memory buffer and capturing what its headless console prints. It also keeps one copy of the
 * sample files per process, built on the first call to sample_batch, which runs hard-link into
 * folders of their own, and can tell which inputs no longer match the bytes read at copy time.
 */
#include "tests/in_process_run.h"

#include <cstdio>
#include <cstdlib>

#include "app/run.h"
#include "platform/console.h"
#include "tests/support/program.h"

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
  // open_memstream sets printed and printed_size at flush or close, so they are read only after
  // fclose; freeing the buffer is up to the caller.
  result.transcript.assign(printed, printed_size);
  std::free(printed);
  return result;
}

SampleBatch::SampleBatch() {
  for (const auto& entry : std::filesystem::directory_iterator(source_dir() / "samples")) {
    std::filesystem::copy_file(entry.path(), root_.path() / entry.path().filename());
    inputs_[entry.path().filename().string()] = read_file(entry.path());
  }
}

void SampleBatch::link_into(const std::filesystem::path& folder) const {
  // A hard link shares the batch's bytes, so a write through it would show up in changed_inputs.
  for (const auto& [name, bytes] : inputs_) std::filesystem::create_hard_link(root_.path() / name, folder / name);
}

std::vector<std::string> SampleBatch::names() const {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : inputs_) out.push_back(name);
  return out;
}

std::vector<std::string> SampleBatch::changed_inputs() const {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : inputs_)
    if (read_file(root_.path() / name) != bytes) changed.push_back(name);
  return changed;
}

const SampleBatch& sample_batch() {
  // A function-local static, so it is built once, on first use.
  static const SampleBatch batch;
  return batch;
}

}  // namespace patmap::testing
