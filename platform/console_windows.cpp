// The console on Windows: the UTF-8 output code page, the UTF-16 command
// line, and the console control handler.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "platform/console.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<UINT> g_previous_code_page{0};

void RestoreCodePage() {
  if (const UINT previous = g_previous_code_page.exchange(0)) ::SetConsoleOutputCP(previous);
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (g_interrupted.exchange(true)) {
        RestoreCodePage();
        return FALSE;  // the second one: the default handler ends the process
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning would end the process now: wait here instead, while the
      // run stops and writes its summary; its end (or Windows' limit) ends
      // this thread too.
      g_interrupted = true;
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

TConsoleSession::TConsoleSession() {
  // The C runtime here knows no line buffering: each write goes out at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Without a console (output redirected by a service) there is nothing to switch.
  if (const UINT previous = ::GetConsoleOutputCP(); previous != 0 && previous != CP_UTF8) {
    if (::SetConsoleOutputCP(CP_UTF8)) g_previous_code_page = previous;
  }
}

TConsoleSession::~TConsoleSession() {
  std::fflush(stdout);
  std::fflush(stderr);
  RestoreCodePage();
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

void CatchInterrupts() { ::SetConsoleCtrlHandler(OnControl, TRUE); }

bool Interrupted() { return g_interrupted; }

void StartShieldedFromInterrupts(const std::function<void()>& start) { start(); }

}  // namespace platform
