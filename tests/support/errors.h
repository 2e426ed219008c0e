// Error handlers for tests: one that fails the test on any error, for code
// that is expected to meet none; one that records and ignores, for tests that
// check the errors met; one that records and quits.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace patmap::testing {

// Every error is a failure of the test (with its message and subject), then
// ignored, so the test goes on to show what followed from it.
class FailingErrors : public platform::ErrorHandler {
 public:
  void report(const platform::Error& error) override;
};

// Keeps every error and answers Ignore.
class RecordingErrors : public platform::ErrorHandler {
 public:
  void report(const platform::Error& error) override { seen.push_back(error); }
  // One line "message [subject]" per error.
  std::string messages() const;

  std::vector<platform::Error> seen;
};

// Keeps every error and answers Quit (RunEnded with status 1).
class QuittingErrors : public RecordingErrors {
 public:
  void report(const platform::Error& error) override;
};

}  // namespace patmap::testing
