/*
 * Implements the test error handlers: FailingErrors adds a gtest failure that does not stop the
 * test, messages() joins what RecordingErrors kept, and QuittingErrors records before throwing
 * RunEnded.
 */
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace patmap::testing {

void FailingErrors::report(const platform::Error& error) {
  ADD_FAILURE() << "unexpected error: " << error.message << " [" << error.subject << "]";
}

std::string RecordingErrors::messages() const {
  std::string all;
  for (const platform::Error& e : seen) {
    all += e.message;
    all += " [";
    all += e.subject;
    all += "]\n";
  }
  return all;
}

void QuittingErrors::report(const platform::Error& error) {
  RecordingErrors::report(error);
  throw platform::RunEnded(1, error.message);
}

}  // namespace patmap::testing
