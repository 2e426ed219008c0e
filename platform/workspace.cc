/*
 * Builds kAreas tables up front, all sharing one error handler, file system and clock; area() maps
 * the numbers 1 to kAreas onto them, and close_all() passes every one to close_tables().
 */
#include "platform/workspace.h"

#include <stdexcept>
#include <string>

namespace patmap::platform {

Workspace::Workspace(ErrorHandler& errors, FileSystem& fs, Clock& clock) : errors_(errors), fs_(fs) {
  for (int i = 0; i < kAreas; ++i) areas_.push_back(std::make_unique<Table>(errors, fs, clock));
}

Table& Workspace::area(int n) {
  if (n < 1 || n > kAreas) throw std::out_of_range("work area " + std::to_string(n));
  // Areas count from one, so area 1 is areas_[0].
  return *areas_[static_cast<std::size_t>(n - 1)];
}

FileSystem& Workspace::files() { return fs_; }
ErrorHandler& Workspace::errors() { return errors_; }

void Workspace::close_all() {
  std::vector<Table*> all;
  for (auto& t : areas_) all.push_back(t.get());
  close_tables(all);
}

}  // namespace patmap::platform
