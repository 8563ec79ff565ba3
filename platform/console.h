// The console of a command-line program: its arguments, its standard output
// and Ctrl-C. console_posix.cpp (signals) and console_windows.cpp (the
// console's code page and control handler).
//
// Main thread: TConsoleSession and CatchInterrupts once per process;
// Interrupted() from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Held by main for the program's life. Standard output is line-buffered
// (unbuffered on Windows, whose C runtime has no line buffering); on
// POSIX a reader of standard output that goes away does not end the program
// (SIGPIPE is ignored: the lines still reach the log file); on Windows the
// console writes UTF-8 (its output code page) while the session lives, and
// the code page it had is restored after, also when a second Ctrl-C ends
// the program.
class TConsoleSession {
 public:
  TConsoleSession();
  ~TConsoleSession();
  TConsoleSession(const TConsoleSession&) = delete;
  TConsoleSession& operator=(const TConsoleSession&) = delete;
};

// The program's arguments after its name, as UTF-8 (on Windows read from the
// UTF-16 command line, so that names outside the ANSI code page survive).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// From now on Ctrl-C and SIGTERM (on Windows Ctrl-C, Ctrl-Break, closing the
// console window, logging off, shutting down) set the interrupt flag; a
// second Ctrl-C ends the process at once. On Windows the close, log-off and
// shut-down events then hold the process for the time Windows grants (some
// seconds), so that the run can write its summary before it ends.
void CatchInterrupts();

// True once an interrupt has arrived.
bool Interrupted();

// Runs `start`, which starts threads, so that the interrupts never reach
// those threads (on POSIX the signals stay blocked there and never break off
// a socket call of theirs; on Windows the handler runs on a thread of its
// own anyway).
void StartShieldedFromInterrupts(const std::function<void()>& start);

}  // namespace platform
