// halvex-export-cli: the export run from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "app/cli_runner.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  // Line-buffered UTF-8 output that outlives a reader going away.
  const platform::TConsoleSession console;
  TCliOptions options;
  try {
    options = ParseCliOptions(platform::CommandLineArguments(argc, argv));
  } catch (const ECliOptionError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  if (options.Help) {
    std::fputs(CliUsage().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::puts(CliVersion().c_str());
    return 0;
  }
  return RunCliExport(options);
}
