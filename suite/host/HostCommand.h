// One subcommand of the host: `vorshell NAME ...`.
//
// A command that calls an export starts the module (shellInitLibrary), fills the export's
// parameter block from its options, calls it, prints "<code> (<meaning>)" and what came back,
// and stops the module again. Its exit status is 0 when the export returned 0, 1 when it
// returned another code, 2 for wrong use.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "platform/win/WinTypes.h"
#include "suite/host/CShellModule.h"
#include "suite/host/PhonesAvailability.h"

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// A dialog nobody answered was closed when its time ran out (--timeout).
inline constexpr int kExitTimedOut = 3;
// How long a dialog waits for an answer where nobody can give one (no display).
inline constexpr DWORD kHeadlessDialogSeconds = 60;

class CCommandLine;
class CDialogDeadline;

struct CHostContext {
  CShellModule& module;
  std::ostream& out;
  std::ostream& err;
  // The host's main window, or 0 on the command line.
  HWND mainWindow = 0;
  // No display: dialogs run offscreen, where nobody can answer them.
  bool headless = false;
};

struct CHostCommand {
  const char* name;
  const char* usage;    // the words after the name
  const char* summary;  // one line
  // argv holds the words after the name.
  int (*run)(CHostContext& context, int argc, char** argv);
  // False for commands that do not need the module loaded (the image tool).
  bool needsModule;
  // What `vorshell help NAME` prints after the usage and summary: the options, one a line.
  // Null for a command that prints its own help (the image tool).
  const char* help = nullptr;
};

// "<code> (<meaning>)": the device library's text for the code.
std::string DescribeResult(DWORD code);
// Prints "<code> (<meaning>)" as a line of its own to out.
void PrintResult(CHostContext& context, DWORD code);


// Wrong use: prints one line, the message and where the usage is, to err; returns kExitUsage.
int UsageError(CHostContext& context, const CHostCommand& command, const std::string& message);
const CHostCommand* FindCommand(const std::string& name);

// "Usage: vorshell COMMAND [OPTIONS]" and the table of commands.
void PrintHostUsage(std::ostream& out);
// `vorshell help NAME` and `vorshell NAME --help`: "Usage: vorshell NAME ...", the summary and
// the options. Returns the exit status (0).
int PrintCommandHelp(CHostContext& context, const CHostCommand& command);
// Whether the words after a command ask for its help (--help or -h before any "--").
bool AsksForHelp(int argc, char** argv);

// Runs `call` between shellInitLibrary and shellFreeLibrary. A failed start is printed and
// gives kExitFailed without calling; otherwise the exit status follows call's result.
template <typename Call>
int WithStartedModule(CHostContext& context, Call&& call) {
  const DWORD started = context.module.InitLibrary();
  if (started != 0) {
    context.err << "shellInitLibrary: " << DescribeResult(started) << "\n";
    return kExitFailed;
  }
  const DWORD result = call();
  const DWORD stopped = context.module.FreeLibrary();
  if (stopped != 0) {
    context.err << "shellFreeLibrary: " << DescribeResult(stopped) << "\n";
  }
  return result == 0 ? kExitSuccess : kExitFailed;
}

// As WithStartedModule, for a command that needs a phone: when the device library offers
// none, the command says why in one line (the phones folder is missing or empty) and gives
// kExitFailed without calling the export, whose bare code would not tell.
template <typename Call>
int WithPhones(CHostContext& context, const CHostCommand& command, Call&& call) {
  return WithStartedModule(context, [&]() -> DWORD {
    if (const std::string why = WhyNoPhones(); !why.empty()) {
      context.err << "vorshell " << command.name << ": " << why << "\n";
      return 55;  // the source is not available
    }
    return call();
  });
}

// The seconds --timeout gives a dialog (0: no time-out); by default none on a display and
// kHeadlessDialogSeconds without one. False with *error set for a value that is no number.
[[nodiscard]] bool DialogSeconds(const CHostContext& context, const CCommandLine& line, DWORD& seconds,
                                 std::string* error);
// The exit status after a dialog command ran with a deadline: when the deadline closed the
// dialog, says so in one line and gives kExitTimedOut; otherwise `status`.
int StatusAfterDeadline(CHostContext& context, const CHostCommand& command, const CDialogDeadline& deadline,
                        int status);

// The table of every subcommand, in the order the usage lists them.
std::span<const CHostCommand> HostCommands();
