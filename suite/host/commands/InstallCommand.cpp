// vorshell install: installs an application file onto a phone through the install dialog.
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/COpenedSource.h"
#include "suite/host/DefaultSource.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

namespace {

// "--values 1,2,3,4": the four numbers passed through to the file-system library.
bool ParseValues(const std::string& text, DWORD (&values)[4]) {
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',', at);
    const bool last = i == 3;
    // Only the fourth number may lack a comma after it: "1,2,3" fails at the third number and
    // "1,2,3,4,5" at the fourth.
    if (last != (comma == std::string::npos)) {
      return false;
    }
    if (!ParseNumber(text.substr(at, last ? std::string::npos : comma - at), values[i])) {
      return false;
    }
    // After the last number comma is npos and this wraps to 0, which does no harm because the loop
    // ends without reading it.
    at = comma + 1;
  }
  return true;
}

}  // namespace

// Arguments are parsed and converted before WithPhones is called, so a usage error is reported
// before a phone is looked up or opened. The callback prints its result on each path and returns
// the same code to WithPhones, which turns it into the status.
int RunInstallCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("install");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"source", "values"}, {"narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  if (line.Words().size() != 1) {
    return UsageError(context, command, "needs exactly one FILE");
  }
  DWORD sourceId = 0;
  if (!line.Number("source", 0, sourceId, &error)) {
    return UsageError(context, command, error);
  }
  DWORD values[4] = {0, 0, 0, 0};
  // Without --values the four zeros stay. A failed parse may have filled some of them, but the
  // command ends there.
  if (const auto text = line.Value("values"); text && !ParseValues(*text, values)) {
    return UsageError(context, command, "--values needs four numbers separated by commas");
  }
  const std::string file = line.Words().front();
  std::string narrowFile;
  if (line.Has("narrow") && !ToNarrow("FILE", file, narrowFile, &error)) {
    return UsageError(context, command, error);
  }

  return WithPhones(context, command, [&] {
    // A given --source wins over the search, even as 0, which then ends in the same message as
    // finding no phone.
    const DWORD id = line.Has("source") ? sourceId : FirstSourceWithCapability(CAPABILITY_FILESYSTEM);
    if (id == 0) {
      context.err << "vorshell install: no phone with a file system; give --source\n";
      PrintResult(context, ERROR_FILE_NOT_FOUND);
      return ERROR_FILE_NOT_FOUND;
    }
    // Declared at this level so that it outlives the install call, which works on its handle.
    COpenedSource target;
    if (const DWORD code = target.Open(id); code != 0) {
      context.err << "vorOpenSource(" << id << "): " << DescribeResult(code) << "\n";
      PrintResult(context, code);
      return code;
    }
    DWORD result = 0;
    if (line.Has("narrow")) {
      SHELLINSTALLINFOA info{narrowFile.c_str(), values[0], values[1], values[2], values[3]};
      result = context.module.InstallAppA(target.Get(), &info, context.mainWindow);
    } else {
      // The structure holds only a pointer into this string, so the string needs a name and must
      // live until the call returns.
      const std::u16string path = FromUtf8(file);
      SHELLINSTALLINFOW info{path.c_str(), values[0], values[1], values[2], values[3]};
      result = context.module.InstallAppW(target.Get(), &info, context.mainWindow);
    }
    context.out << "source " << id << ": ";
    PrintResult(context, result);
    return result;
  });
}
