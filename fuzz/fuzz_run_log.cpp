// Fuzzes the run-log reader: any bytes are either refused with ERunLogError
// or give the name of the log they resume, the same name when read twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export/run_log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string resumed;
  try {
    resumed = ResumedLogOf(text, "fuzz.log");
  } catch (const ERunLogError&) {
    return 0;
  }
  if (ResumedLogOf(text, "fuzz.log") != resumed) std::abort();
  // The name is taken from the text: never longer than it.
  if (resumed.size() > size) std::abort();
  return 0;
}
