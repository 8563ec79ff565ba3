// UpperCase, LowerCase and SameText over ASCII letters.
#include "platform/text_case.h"

namespace platform {

namespace {
// Only the 26 ASCII letters move, by 32 between their cases; every other byte passes unchanged,
// including Windows-1251 and UTF-8 bytes.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// Texts of different lengths never match; otherwise each pair of bytes is compared in upper case,
// so "Abc" and "aBC" match.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace platform
