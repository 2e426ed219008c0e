// How a text file becomes records, one per line: the import rule of the line
// table, in one place for the table engine's import and for a page read into
// memory.
//
// The bytes are cut into pieces, each up to and including the next line feed
// but at most `limit` bytes (a longer line goes on in the next piece). The
// text of a piece: everything from its first NUL on is dropped, then every
// carriage return, line feed and 0x1A at its end, in any number and mix, and
// what is left is cut to `width`. A last piece without a line feed counts; an
// empty file gives none.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace patmap::platform {

class TextImport {
 public:
  TextImport(std::size_t width, std::size_t limit) : width_(width), limit_(limit) {}

  // The piece limit of a table whose record is `record_width` bytes and has
  // `fields` fields: the record, 2 per field and 1023 bytes more.
  static std::size_t piece_limit(std::size_t record_width, std::size_t fields) {
    return record_width + 2 * fields + 1023;
  }

  // A whole file at once: calls `line(text)` for every piece of `file`, each
  // text a view into `file`.
  template <typename Line>
  void split(std::string_view file, Line&& line) const {
    // A file without a NUL (the rule for all but a few) needs no look for one in each piece.
    const bool nul = std::memchr(file.data(), '\0', file.size()) != nullptr;
    while (!file.empty()) {
      const std::size_t take = piece_length(file.substr(0, limit_));
      line(text_of(file.substr(0, take), nul));
      file.remove_prefix(take);
    }
  }

  // Takes the next bytes of a file read in parts; calls `line(text)` for
  // every piece they complete.
  template <typename Line>
  void feed(std::string_view data, Line&& line) {
    while (!data.empty()) {
      const std::size_t room = limit_ - carried_.size();
      const std::size_t take = piece_length(data.substr(0, room));
      const bool complete = data[take - 1] == '\n' || carried_.size() + take == limit_;
      if (complete && carried_.empty()) {
        line(text_of(data.substr(0, take)));  // the common case: a whole piece in view
      } else {
        carried_.append(data.substr(0, take));
        if (complete) {
          line(text_of(carried_));
          carried_.clear();
        }
      }
      data.remove_prefix(take);
    }
  }

  // The file has ended: a last piece without a line feed counts.
  template <typename Line>
  void finish(Line&& line) {
    if (!carried_.empty()) line(text_of(carried_));
    carried_.clear();
  }

 private:
  // The bytes of `window` up to and including its first line feed; all of
  // them when it holds none.
  static std::size_t piece_length(std::string_view window) {
    const void* lf = std::memchr(window.data(), '\n', window.size());
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - window.data()) + 1 : window.size();
  }

  std::string_view text_of(std::string_view piece, bool may_hold_nul = true) const {
    const void* nul = may_hold_nul ? std::memchr(piece.data(), '\0', piece.size()) : nullptr;
    if (nul != nullptr) piece = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n' || piece.back() == '\x1A'))
      piece.remove_suffix(1);
    return piece.substr(0, width_);
  }

  std::size_t width_;
  std::size_t limit_;
  std::string carried_;  // a piece that goes on in the next bytes fed
};

}  // namespace patmap::platform
