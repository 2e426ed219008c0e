// What a file operation came to: success, or the operating system's error
// number with its reason, for messages such as "the file cannot be created:
// temp.dbf (Permission denied)".
#pragma once

#include <string>
#include <utility>

namespace patmap::platform {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  // A failure with the OS's error number; `detail` replaces the OS's wording
  // where the program knows better (a page that is not a regular file, say).
  static Status failure(int code, std::string detail = "") { return Status(code, std::move(detail)); }
  // A failure with the current value of errno.
  static Status from_errno();

  bool ok() const { return code_ == 0; }
  int code() const { return code_; }
  // "No space left on device"; "" for success.
  std::string reason() const;
  // " (No space left on device)", ready to follow a message; "" for success.
  std::string in_parentheses() const { return ok() ? std::string() : " (" + reason() + ")"; }

 private:
  Status(int code, std::string detail) : code_(code == 0 ? -1 : code), detail_(std::move(detail)) {}
  int code_ = 0;
  std::string detail_;
};

}  // namespace patmap::platform
