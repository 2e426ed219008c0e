// The whole program run inside the test process, as main runs it, with a
// headless console: for tests that put a file layer of their own under it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace patmap::testing {

struct InProcessRun {
  int status = -1;
  std::vector<std::string> notices;  // what main would print on standard error
  std::string transcript;            // what the headless console printed
};

// Runs the program in the current folder on `files`, with `keys` on its input.
InProcessRun run_in_process(platform::FileSystem& files, const std::string& keys);

// The sample batch (pages, class table, matrices), copied once per test
// process; every run links its files into a folder of its own (the program
// only reads them).
class SampleBatch {
 public:
  SampleBatch();
  void link_into(const std::filesystem::path& folder) const;
  // The user's files by name.
  std::vector<std::string> names() const;
  // The user's files that are not as they were.
  std::vector<std::string> changed_inputs() const;
  const std::map<std::string, std::string>& inputs() const { return inputs_; }

 private:
  TempDir root_;
  std::map<std::string, std::string> inputs_;
};

const SampleBatch& sample_batch();

}  // namespace patmap::testing
