#include "suite/host/HostCommand.h"

#include <string>

#include "platform/win/TextConv.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

std::string DescribeResult(DWORD code) {
  WCHAR text[260] = {};
  std::string meaning;
  if (vorGetItemTextW(VOR_ITEM_ERROR_TEXT, code, text, 260) == 0) {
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
  context.err << "vorshell " << command.name << ": " << message << "\n"
              << "usage: vorshell " << command.name << " " << command.usage << "\n";
  return kExitUsage;
}

const CHostCommand* FindCommand(const std::string& name) {
  for (const CHostCommand& command : HostCommands()) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}
