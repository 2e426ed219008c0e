// What a check of a file's content or of a field list found: nothing, or what
// is wrong, for the error report ("the record length does not match the field
// widths"), with the field concerned when there is one.
#pragma once

#include <string>
#include <utility>

namespace patmap::platform {

class [[nodiscard]] Problem {
 public:
  Problem() = default;  // nothing wrong
  // `message` says what is wrong; it is never empty.
  explicit Problem(std::string message, std::string field = "")
      : message_(std::move(message)), field_(std::move(field)) {}

  bool ok() const { return message_.empty(); }
  const std::string& message() const { return message_; }
  // The field concerned; "" when the problem is not about one field.
  const std::string& field() const { return field_; }

 private:
  std::string message_;
  std::string field_;
};

}  // namespace patmap::platform
