// vorshell browse: picks a folder or a file on the PC or on a phone.
#include <vector>

#include "suite/host/CCommandLine.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"

namespace {
constexpr DWORD kDefaultLength = 260;
}  // namespace

int RunBrowseCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("browse");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"path", "length"},
                  {"pc", "phones", "files", "confirm-overwrite", "rename", "no-busy", "no-delete", "narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  if (!line.Words().empty()) {
    return UsageError(context, command, "unexpected word \"" + line.Words().front() + "\"");
  }
  DWORD length = kDefaultLength;
  if (!line.Number("length", kDefaultLength, length, &error)) {
    return UsageError(context, command, error);
  }
  if (length < 1 || length > 1u << 16) {
    return UsageError(context, command, "--length must lie between 1 and 65536");
  }
  struct FlagOption {
    const char* name;
    DWORD flag;
  };
  const FlagOption options[] = {
      {"pc", SHELLBFF_PCSHELL},        {"phones", SHELLBFF_PHONES},
      {"files", SHELLBFF_FILES},       {"confirm-overwrite", SHELLBFF_CONFIRMOVERWRITE},
      {"rename", SHELLBFF_RENAME},     {"no-busy", SHELLBFF_NOBUSYPHONES},
      {"no-delete", SHELLBFF_NODELETE},
  };
  DWORD flags = 0;
  for (const FlagOption& option : options) {
    if (line.Has(option.name)) {
      flags |= option.flag;
    }
  }
  if ((flags & (SHELLBFF_PCSHELL | SHELLBFF_PHONES)) == 0) {
    flags |= SHELLBFF_PCSHELL | SHELLBFF_PHONES;
  }
  const std::string path = line.Value("path").value_or("");

  return WithStartedModule(context, [&] {
    DWORD result = 0;
    std::string chosen;
    if (line.Has("narrow")) {
      std::vector<char> buffer(length, 0);
      CopyToBuffer(path, buffer.data(), buffer.size());
      SHELLBROWSEFOLDERINFOA info{sizeof info, flags, 0, context.mainWindow, 0, buffer.data(), length};
      result = context.module.BrowseForFolderA(&info);
      chosen = FromBuffer(buffer.data(), buffer.size());
    } else {
      std::vector<WCHAR> buffer(length, 0);
      CopyToBuffer(path, buffer.data(), buffer.size());
      SHELLBROWSEFOLDERINFOW info{sizeof info, flags, 0, context.mainWindow, 0, buffer.data(), length};
      result = context.module.BrowseForFolderW(&info);
      chosen = FromBuffer(buffer.data(), buffer.size());
    }
    PrintResult(context, result);
    if (result == 0) {
      context.out << "path: " << chosen << "\n";
    }
    return result;
  });
}
