// JSON escaping of source texts and the escape-aware cut.
#include "source/json_escape.h"

#include <cctype>

namespace {

// Length of the escape starting at a backslash of an escaped text.
size_t EscapeLength(std::string_view escaped, size_t at) {
  if (at + 1 < escaped.size() && escaped[at + 1] == 'u') return 6;
  return 2;
}

}  // namespace

std::string JsonEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reserves one extra byte per eight input bytes, on the assumption that escapes are rare.
  out.reserve(text.size() + text.size() / 8);
  for (char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    switch (code) {
      case 8:
        out += "\\b";
        break;
      case 9:
        out += "\\t";
        break;
      case 10:
        out += "\\n";
        break;
      case 12:
        out += "\\f";
        break;
      case 13:
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '/':
        out += "\\/";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (code < 32) {
          out += "\\u00";
          out += kHex[code >> 4];
          out += kHex[code & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string JsonUnescape(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char ch = escaped[i];
    // A lone backslash at the very end is copied as it is.
    if (ch != '\\' || i + 1 >= escaped.size()) {
      out += ch;
      continue;
    }
    char plain = 0;
    switch (escaped[i + 1]) {
      case 'b':
        plain = 8;
        break;
      case 't':
        plain = 9;
        break;
      case 'n':
        plain = 10;
        break;
      case 'f':
        plain = 12;
        break;
      case 'r':
        plain = 13;
        break;
      case '"':
        plain = '"';
        break;
      case '/':
        plain = '/';
        break;
      case '\\':
        plain = '\\';
        break;
      case 'u':
        if (i + 5 < escaped.size() && escaped.substr(i + 2, 2) == "00" &&
            std::isxdigit(static_cast<unsigned char>(escaped[i + 4])) &&
            std::isxdigit(static_cast<unsigned char>(escaped[i + 5]))) {
          // The two hex digits give the byte, e.g. "1F" gives 31. Adding 5 here and 1 in the loop
          // steps past all six characters.
          out += static_cast<char>(std::stoi(std::string(escaped.substr(i + 4, 2)), nullptr, 16));
          i += 5;
          continue;
        }
        break;
    }
    if (plain == 0) {
      // Only the backslash is copied. The next character is read on the next pass, so "\x" stays
      // "\x".
      out += ch;  // not an escape of ours: kept
      continue;
    }
    out += plain;
    // Skips the escape's letter, which was already turned into `plain`.
    ++i;
  }
  return out;
}

std::string CutEscapedText(std::string_view escaped, size_t limit) {
  if (escaped.size() <= limit) return std::string(escaped);
  size_t end = 0;  // a position where no escape is open
  while (end < limit) {
    const size_t step = escaped[end] == '\\' ? EscapeLength(escaped, end) : 1;
    if (end + step > limit) break;
    end += step;
  }
  return std::string(escaped.substr(0, end));
}
