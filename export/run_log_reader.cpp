// ResumedLogOf and LogChain: from a run log to the logs before it.
#include "export/run_log_reader.h"

#include <set>
#include <vector>

#include "export/report_labels.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

constexpr std::string_view kHeaderHead = "Carvelmontrade ";
constexpr std::string_view kUri = "URI: ";
constexpr size_t kStampSize = 25;  // "dd.mm.yyyy  hh:nn:ss:zzz "
// A chain longer than this is taken for a loop.
constexpr size_t kLongestChain = 10000;

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "dd.mm.yyyy  hh:nn:ss:zzz ": digits where the pattern has them; the time
// separator is whatever the regional settings gave, one character.
bool HasStamp(std::string_view line) {
  if (line.size() < kStampSize) return false;
  static constexpr std::string_view kShape = "99.99.9999  99?99?99?999 ";
  for (size_t i = 0; i < kStampSize; ++i) {
    const char want = kShape[i];
    if (want == '9' && !IsDigit(line[i])) return false;
    if (want == '?' && IsDigit(line[i])) return false;
    if (want != '9' && want != '?' && line[i] != want) return false;
  }
  return true;
}

// The report lines of a log, stamps taken off. A line break inside a report
// line (a response body may hold one) continues the entry before it.
std::vector<std::string> Entries(std::string_view text, const std::string& name) {
  const size_t header_end = text.find("\r\n");
  if (header_end == std::string_view::npos || !StartsWith(text, kHeaderHead)) {
    throw ERunLogError(name + ": not a run log of this program (no header line)");
  }
  std::vector<std::string> entries;
  size_t start = header_end + 2;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (HasStamp(line)) {
      entries.emplace_back(line.substr(kStampSize));
    } else if (!entries.empty()) {
      entries.back() += "\r\n";
      entries.back() += line;
    } else {
      throw ERunLogError(name + ": not a run log of this program (an entry without its stamp)");
    }
    start = end + 2;
  }
  return entries;
}

}  // namespace

std::string ResumedLogOf(std::string_view text, const std::string& name) {
  const std::vector<std::string> entries = Entries(text, name);
  for (const std::string& line : entries) {
    if (StartsWith(line, ResumedFromLabel())) return line.substr(ResumedFromLabel().size());
    if (StartsWith(line, SyncedFromLabel())) return line.substr(SyncedFromLabel().size());
    // The resumed log is named before anything is sent.
    if (StartsWith(line, kUri)) break;
  }
  return {};
}

std::vector<std::string> LogChain(const std::string& newest) {
  std::vector<std::string> logs;
  std::set<std::string> seen;
  for (std::string name = newest; !name.empty();) {
    if (!seen.insert(name).second || logs.size() >= kLongestChain) {
      throw ERunLogError(name + ": the logs name each other in a loop");
    }
    std::string text;
    try {
      text = platform::ReadWholeFile(name);
    } catch (const std::exception& error) {
      throw ERunLogError(name + ": cannot be read (" + error.what() + ")");
    }
    const std::string resumed = ResumedLogOf(text, name);
    logs.push_back(name);
    name = platform::Cp1251ToUtf8(resumed);
  }
  return logs;
}
