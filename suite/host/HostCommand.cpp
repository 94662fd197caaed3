/*
 * Shared helpers of the subcommands: result and error lines, help texts, command lookup and dialog
 * time-outs. Results and requested help go to context.out, complaints to context.err, so output
 * can be piped without the messages. The help and lookup functions read the one table
 * HostCommands() gives.
 */
#include "suite/host/HostCommand.h"

#include <string>
#include <string_view>

#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/CDialogDeadline.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

// Falls back to a fixed phrase when the lookup fails or yields an empty text, so the brackets are
// never empty: "55 (no text for this code)".
std::string DescribeResult(DWORD code) {
  WCHAR text[260] = {};
  std::string meaning;
  if (vorGetItemTextW(VOR_ITEM_ERROR_TEXT, code, text, 260) == 0) {
    // Ends the text in the last of the 260 places, so the conversion stops inside the buffer even
    // if the text filled it.
    text[259] = 0;
    meaning = ToUtf8(WStr(text));
  }
  if (meaning.empty()) {
    meaning = "no text for this code";
  }
  return std::to_string(code) + " (" + meaning + ")";
}

void PrintResult(CHostContext& context, DWORD code) { context.out << DescribeResult(code) << "\n"; }

int UsageError(CHostContext& context, const CHostCommand& command, const std::string& message) {
  context.err << "vorshell " << command.name << ": " << message << " (vorshell help " << command.name
              << " shows the usage)\n";
  return kExitUsage;
}

void PrintHostUsage(std::ostream& out) {
  out << "Usage: vorshell COMMAND [OPTIONS]\n"
         "       vorshell help [COMMAND]\n"
         "       vorshell LINK       (a tel:, callto: or sms: link: dial LINK or sms LINK)\n"
         "       vorshell            (on a display: the main window)\n\nCommands:\n";
  for (const CHostCommand& command : HostCommands()) {
    // An empty usage adds no blank after the name; usage must not be null, as its first character
    // is read.
    out << "  " << command.name << (command.usage[0] != '\0' ? " " : "") << command.usage << "\n"
        << "      " << command.summary << "\n";
  }
  out << "\nExit status: 0 the call returned 0, 1 it returned another code or the module could not\n"
         "run, 2 wrong use, 3 a dialog nobody answered was closed at its time-out.\n";
}

int PrintCommandHelp(CHostContext& context, const CHostCommand& command) {
  if (command.help == nullptr) {
    // The command prints its own help (the image tool's usage lists its own commands).
    char help[] = "help";
    // A writable array, since argv is char**, closed by a null pointer like main's own. A command
    // with null help must therefore accept "help" as its first word.
    char* words[] = {help, nullptr};
    return command.run(context, 1, words);
  }
  context.out << "Usage: vorshell " << command.name << (command.usage[0] != '\0' ? " " : "") << command.usage
              << "\n";
  std::string summary = command.summary;
  // Summaries are stored in lower case without a full stop for the table; here "dial a number"
  // would become "Dial a number.". Only a to z is changed.
  if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z') {
    summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
  }
  context.out << summary << ".\n\n" << command.help;
  return kExitSuccess;
}

// Looks at every word up to "--", also one meant as an option's value. "-- --help" gives false,
// which lets such text be passed as data.
bool AsksForHelp(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      return false;
    }
    if (word == "--help" || word == "-h") {
      return true;
    }
  }
  return false;
}

// The match is exact, including case; null when no command has the name.
const CHostCommand* FindCommand(const std::string& name) {
  for (const CHostCommand& command : HostCommands()) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

bool DialogSeconds(const CHostContext& context, const CCommandLine& line, DWORD& seconds, std::string* error) {
  // The third argument is the value used without the option: 60 when headless, otherwise 0.
  return line.Number("timeout", context.headless ? kHeadlessDialogSeconds : 0, seconds, error);
}

int StatusAfterDeadline(CHostContext& context, const CHostCommand& command, const CDialogDeadline& deadline,
                        int status) {
  // An expired deadline overrides whatever status the command had, even success, so scripts can
  // tell a time-out from an answered dialog.
  if (!deadline.Expired()) {
    return status;
  }
  context.err << "vorshell " << command.name << ": nobody answered the dialog within " << deadline.Seconds()
              << " s, so it was closed with Cancel (--timeout SECONDS sets the time"
              << (context.headless ? "; without a display nobody can answer it" : "") << ")\n";
  return kExitTimedOut;
}
