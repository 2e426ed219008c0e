// Text and number functions with the semantics the program's rules are written
// against. Texts are byte strings: no locale, no wide characters. Positions
// count from 1; 0 means "not found".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace patmap::platform {

// Position of the first occurrence of `needle` in `text`, from 1; 0 when there
// is none or `needle` is empty.
std::size_t at(std::string_view needle, std::string_view text);

// Position of the last occurrence of `needle` in `text`, from 1; 0 when there
// is none or `needle` is empty.
std::size_t rat(std::string_view needle, std::string_view text);

// The part of `text` that starts at position `start` (0 and 1 both mean the
// first character). Empty when `start` lies past the end.
std::string substr(std::string_view text, std::size_t start);
// The same, at most `length` characters; empty when `length` is below 1.
std::string substr(std::string_view text, std::size_t start, long long length);

// The first `n` characters of `text` (all of it when it is shorter).
std::string left(std::string_view text, std::size_t n);

// Removal of the blank (0x20) only: tabs and other bytes stay.
std::string ltrim(std::string_view text);
std::string rtrim(std::string_view text);
std::string trim(std::string_view text);
std::string_view rtrim_view(std::string_view text);

// Case change of the letters a-z and A-Z only; every other byte, those above
// 0x7F included, is left as it is.
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Every occurrence of `from` replaced by `to`, scanning left to right and
// going on behind each replacement. The search sees `text` only up to its
// first NUL byte: when that part holds `from`, the result is that part
// replaced (the NUL and everything after it are lost); otherwise `text` is
// returned whole, NUL bytes included.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Every occurrence of `from` replaced by `to` over the whole text, NUL bytes
// included: the plain byte replacement of the file copies.
std::string replace_bytes(std::string_view text, std::string_view from, std::string_view to);

// Number to text: rounded half away from zero to `decimals` (a scaled fraction
// above 0.4999999999999999 rounds away from zero), never "-0", right-aligned
// in `width`. A text that needs more than `width` characters becomes `width`
// asterisks.
std::string str(double value, int width, int decimals);

// Number to text without a given width, at the value's own width and
// decimals (a numeric field's): as `str`, but a text that needs more than
// `width` characters is returned whole. Only a value without digits to
// write (not finite, or too large to scale to its decimals) still becomes
// `width` asterisks.
std::string str_own_width(double value, int width, int decimals);

// A whole number as the platform renders it without a given width:
// right-aligned in 10 positions, written whole when it needs more.
std::string str(long long value);

// The rounding used by `str`, as a number: half away from zero to `decimals`.
double round_half_away(double value, int decimals);

// Text to number: skips leading blanks and tabs, reads an optional sign,
// digits, an optional decimal part and an optional exponent, and stops at the
// first other byte. 0 when the text does not begin with a number. Beyond the
// range of a double the result is what a C reader gives: plus or minus
// infinity ("9e999"), 0 or the nearest tiny value ("1e-999").
double val(std::string_view text);

// Natural logarithm; 0 for arguments that are not above 0.
double log(double value);

// A text of `n` blanks (empty for n below 1).
std::string space(long long n);

// The one-byte text whose byte is `code` (taken modulo 256).
std::string chr(int code);

// The comparisons of the program's rules, byte by byte and case-sensitive.
// Prefix test: `text` begins with `constant`; an empty constant always
// matches, a text shorter than the constant never does.
bool begins_with(std::string_view text, std::string_view constant);
// Exact comparison: equal length and equal bytes.
bool equals_exact(std::string_view a, std::string_view b);
// Substring test: `constant` occurs anywhere in `text`.
bool contains(std::string_view text, std::string_view constant);

// Where `needle` first occurs in `text`, from 0; npos when it does not. The
// same as text.find(needle), quicker on long texts: candidates are found by
// their first and last byte many positions at a time.
std::size_t find_text(std::string_view text, std::string_view needle);
// `text` for a message: every byte below 0x20, and 0x7F, written as \xHH.
std::string escaped(std::string_view text);
// At most the first `limit` bytes of `text` for a message, escaped, with
// "..." after them when the text is longer. The cut never splits a UTF-8
// character.
std::string excerpt(std::string_view text, std::size_t limit);

// A text is below the blank when it is empty or begins with a byte below 0x20.
bool below_blank(std::string_view text);

}  // namespace patmap::platform
