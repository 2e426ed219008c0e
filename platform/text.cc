/*
 * Implements the byte-string text and number functions of the program's rules: 1-based search and
 * substring, blank-only trimming, ASCII case change, two kinds of replacement, number formatting
 * and parsing, a fast substring search and message excerpts. Both double overloads of str go
 * through render, which shares scaled_magnitude with round_half_away, so a number rounded as text
 * and as a value agree. contains relies on find_text, and excerpt relies on escaped.
 */
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdlib>

namespace patmap::platform {

std::size_t at(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  auto pos = text.find(needle);
  // Adding 1 makes the 0-based index 1-based and keeps 0 for "not found": at("b", "abc") finds
  // index 1 and returns 2.
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::size_t rat(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  auto pos = text.rfind(needle);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string substr(std::string_view text, std::size_t start) {
  // Start 0 and 1 both map to index 0; substr("abcdef", 3) uses index 2 and gives "cdef".
  std::size_t from = start <= 1 ? 0 : start - 1;
  if (from >= text.size()) return {};
  return std::string(text.substr(from));
}

std::string substr(std::string_view text, std::size_t start, long long length) {
  // Checked before the cast, because a negative length converted to size_t would become huge and
  // return the whole rest.
  if (length < 1) return {};
  std::size_t from = start <= 1 ? 0 : start - 1;
  if (from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<std::size_t>(length)));
}

std::string left(std::string_view text, std::size_t n) { return std::string(text.substr(0, n)); }

std::string ltrim(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

std::string_view rtrim_view(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string rtrim(std::string_view text) { return std::string(rtrim_view(text)); }

// Trimming the right end as a view first means only one string is built.
std::string trim(std::string_view text) { return ltrim(rtrim_view(text)); }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string replace_bytes(std::string_view text, std::string_view from, std::string_view to) {
  // Without this guard an empty `from` would match at `start` again and again, and the loop would
  // never advance.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // Each search resumes behind the last replacement, so inserted text is never searched again:
  // "aaa" with "aa" to "b" gives "ba".
  for (std::size_t pos = text.find(from); pos != std::string_view::npos; pos = text.find(from, start)) {
    out.append(text.substr(start, pos - start));
    out.append(to);
    start = pos + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  // When there is no NUL, find gives npos and `seen` is the whole text.
  std::string_view seen = text.substr(0, text.find('\0'));
  if (seen.find(from) == std::string_view::npos) return std::string(text);
  return replace_bytes(seen, from, to);
}

namespace {

// A scaled fraction strictly above this counts as a half, so an exact .5 rounds away from zero.
constexpr double kHalf = 0.4999999999999999;

// |value| scaled by 10^decimals and rounded half away from zero, as a whole
// number kept in a double (exact up to 2^53, which covers every field width).
double scaled_magnitude(double value, int decimals) {
  double scaled = std::fabs(value) * std::pow(10.0, decimals);
  double whole = std::floor(scaled);
  // For -2.5 with 0 decimals: 2.5 floors to 2, the fraction 0.5 exceeds kHalf, and the result is
  // 3. The caller restores the sign.
  if (scaled - whole > kHalf) whole += 1.0;
  return whole;
}

// Number to text in `width`; a longer text becomes asterisks when
// `stars_when_longer`, and is returned whole otherwise.
std::string render(double value, int width, int decimals, bool stars_when_longer) {
  if (decimals < 0) decimals = 0;
  // A value that is not finite passes through unchanged. A huge finite value with many decimals
  // can scale to infinity. Both cases are then caught below.
  double mag = std::isfinite(value) ? scaled_magnitude(value, decimals) : value;
  // Too large to scale, or no number at all: there are no digits to write.
  if (!std::isfinite(mag)) return std::string(static_cast<std::size_t>(width < 1 ? 10 : width), '*');
  std::string digits;
  // Below 2^53 the whole number converts exactly to uint64. Above it, %.0f writes every digit, and
  // 400 bytes hold the largest double.
  if (mag < 9007199254740992.0) {
    digits = std::to_string(static_cast<std::uint64_t>(mag));
  } else {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", mag);
    digits = buf;
  }
  if (decimals > 0) {
    // Zeros are padded so one digit stands before the point: mag 5 with 2 decimals gives "005",
    // then "0.05".
    if (digits.size() <= static_cast<std::size_t>(decimals))
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  // A value that rounds to zero loses its sign: -0.004 with 2 decimals gives "0.00", not "-0.00".
  bool negative = value < 0 && mag != 0.0;
  std::string text = negative ? "-" + digits : digits;
  // A width of 0 or below means no padding and no asterisks.
  if (width > 0) {
    if (text.size() > static_cast<std::size_t>(width)) {
      if (stars_when_longer) return std::string(static_cast<std::size_t>(width), '*');
      return text;
    }
    // str(3.14159, 6, 2) gives mag 314, then "3.14", then "  3.14".
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

}  // namespace

double round_half_away(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  double mag = scaled_magnitude(value, decimals) / std::pow(10.0, decimals);
  // Returning a literal 0.0 means a tiny negative value never yields -0.
  if (mag == 0.0) return 0.0;
  return value < 0 ? -mag : mag;
}

std::string str(double value, int width, int decimals) { return render(value, width, decimals, true); }

std::string str_own_width(double value, int width, int decimals) { return render(value, width, decimals, false); }

std::string str(long long value) {
  std::string text = std::to_string(value);
  // 42 becomes eight blanks followed by "42"; an 11-digit number stays whole.
  if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
  return text;
}

double val(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t start = i;
  std::size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    std::size_t j = i + 1;
    std::size_t frac = 0;
    while (j < n && text[j] >= '0' && text[j] <= '9') ++j, ++frac;
    // A point counts only with a digit on either side: "5." and ".5" are numbers, while "." alone
    // gives 0.
    if (digits + frac > 0) {
      i = j;
      digits += frac;
    }
  }
  // A sign without digits, such as "-", reads as 0.
  if (digits == 0) return 0.0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = j;
    while (k < n && text[k] >= '0' && text[k] <= '9') ++k;
    // The exponent is used only when it has digits: "2e" reads 2, and "2e3" reads 2000.
    if (k > j) i = k;
  }
  double result = 0.0;
  // The text is parsed from after the sign, because from_chars rejects a leading '+'. The sign is
  // applied at the end.
  const auto read = std::from_chars(text.data() + start, text.data() + i, result, std::chars_format::general);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: the C reader's answer, infinity for an
    // overflow and 0 (or the nearest tiny value) for an underflow.
    result = std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
  }
  // Returning 0 here keeps "-0" from producing a negative zero.
  if (result == 0.0) return 0.0;
  return negative ? -result : result;
}

double log(double value) { return value > 0 ? std::log(value) : 0.0; }

std::string space(long long n) { return n < 1 ? std::string() : std::string(static_cast<std::size_t>(n), ' '); }

// Only the low byte is kept: chr(321) is "A", and chr(-1) is byte 0xFF.
std::string chr(int code) { return std::string(1, static_cast<char>(static_cast<unsigned char>(code & 0xFF))); }

bool begins_with(std::string_view text, std::string_view constant) {
  return text.size() >= constant.size() && text.compare(0, constant.size(), constant) == 0;
}

bool equals_exact(std::string_view a, std::string_view b) { return a == b; }

bool contains(std::string_view text, std::string_view constant) {
  return find_text(text, constant) != std::string_view::npos;
}

std::size_t find_text(std::string_view text, std::string_view needle) {
  const std::size_t m = needle.size();
  if (m == 0) return 0;
  if (m > text.size()) return std::string_view::npos;
  // The block loop below compares the m-2 inner bytes, which needs at least two needle bytes, so a
  // single byte is searched directly.
  if (m == 1) return text.find(needle[0]);
  const std::size_t last = text.size() - m;  // the last position a match can start at
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen positions at a time: those where both the first and the last
  // byte of the needle stand are the candidates, checked in full.
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i end = _mm_set1_epi8(needle.back());
  // The bound keeps all 16 candidate starts at or below `last`, so the second load, m-1 bytes
  // further on, stays inside the text.
  for (; i + 16 <= last + 1; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + m - 1));
    unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
    while (mask != 0) {
      // The lowest set bit is the leftmost candidate, so matches are checked in text order. mask
      // &= mask - 1 then drops that candidate.
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (std::memcmp(text.data() + i + bit + 1, needle.data() + 1, m - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  // The positions left over (all of them without SSE2) go to plain find, and the offset is added
  // back.
  const std::size_t rest = text.substr(i).find(needle);
  return rest == std::string_view::npos ? rest : i + rest;
}

std::string escaped(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      // A line feed (0x0A) becomes the four characters \x0A.
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return escaped(text);
  std::size_t cut = limit;
  // Back to the first byte of a character: a UTF-8 character is at most
  // four bytes, of which all but the first are 10xxxxxx.
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  return escaped(text.substr(0, cut)) + "...";
}

// Bytes are read as unsigned, so bytes above 0x7F do not count as below the blank.
bool below_blank(std::string_view text) { return text.empty() || static_cast<unsigned char>(text[0]) < 0x20; }

}  // namespace patmap::platform
