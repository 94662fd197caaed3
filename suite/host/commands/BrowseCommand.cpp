// vorshell browse: picks a folder or a file on the PC or on a phone.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/CDialogDeadline.h"
#include "suite/host/COpenedSource.h"
#include "suite/host/DefaultSource.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"

namespace {
constexpr DWORD kDefaultLength = 260;
constexpr UINT kFolderBrowseTemplate = 4004;

// The PC path under which the suite keeps a place on a phone: what the dialog shows for it.
DWORD LocalPathOnPhone(DWORD sourceId, const std::string& devicePath, std::string& local) {
  COpenedSource phone;
  if (const DWORD code = phone.Open(sourceId); code != 0) {
    return code;
  }
  WCHAR* text = nullptr;
  if (const DWORD code = fsVOPath2Path(phone.Get(), FromUtf8(devicePath).c_str(), &text); code != 0) {
    return code;
  }
  const std::unique_ptr<WCHAR, decltype(&std::free)> owned(text, &std::free);
  local = ToUtf8(WStr(text));
  return 0;
}

// "device path: \...  (source N)" when the chosen path is a place on a phone.
void PrintDevicePath(CHostContext& context, const std::string& chosen) {
  WCHAR buffer[520] = {};
  HSOURCE source = 0;
  if (fsPath2VOPathW(FromUtf8(chosen).c_str(), &source, buffer, 520, 0) != 0 || source == 0) {
    return;
  }
  const CSource* object = vorGetSourceObject(source);
  context.out << "device path: " << ToUtf8(WStr(buffer));
  if (object != nullptr) {
    context.out << " (source " << object->GetNumber() << ")";
  }
  context.out << "\n";
  (void)vorCloseSource(source);
}
}  // namespace

int RunBrowseCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("browse");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"path", "length", "source", "device-path", "timeout"},
                  {"pc", "phones", "files", "confirm-overwrite", "rename", "no-busy", "no-delete", "narrow", "accept"},
                  &error)) {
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
  if (line.Has("path") && line.Has("device-path")) {
    return UsageError(context, command, "give --path or --device-path, not both");
  }
  DWORD sourceId = 0;
  DWORD seconds = 0;
  if (!line.Number("source", 0, sourceId, &error) || !DialogSeconds(context, line, seconds, &error)) {
    return UsageError(context, command, error);
  }
  std::string path = line.Value("path").value_or("");
  std::string narrowPath;
  if (line.Has("narrow") && !ToNarrow("--path", path, narrowPath, &error)) {
    return UsageError(context, command, error);
  }

  // Without a person at the screen: OK as soon as the dialog is up, with the starting path.
  // OK is pressed before the dialog's loop starts, so an OK that ends the dialog ends it
  // there. When OK is refused (the replace question answered no) the dialog would wait for a
  // person that is not there, so Cancel follows; after an accepted OK it finds no window.
  DialogAutomationHook accept;
  if (line.Has("accept")) {
    accept = [](HWND dialog, UINT templateId) {
      if (templateId == kFolderBrowseTemplate) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
    };
  }
  const CDialogDeadline deadline(seconds, std::move(accept));
  const auto run = [&] {
    if (const auto devicePath = line.Value("device-path")) {
      const DWORD id = line.Has("source") ? sourceId : FirstSourceWithCapability(CAPABILITY_FILESYSTEM);
      if (id == 0) {
        context.err << "vorshell browse: no phone with a file system; give --source\n";
        PrintResult(context, ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
      }
      if (const DWORD code = LocalPathOnPhone(id, *devicePath, path); code != 0) {
        context.err << "vorshell browse: " << *devicePath << " on source " << id << ": " << DescribeResult(code) << "\n";
        PrintResult(context, code);
        return code;
      }
      // Where the phone keeps its files is known only now that the module runs.
      if (line.Has("narrow") && !ToNarrow("the path on the phone", path, narrowPath, &error)) {
        context.err << "vorshell browse: " << error << "\n";
        PrintResult(context, ERROR_NO_UNICODE_TRANSLATION);
        return ERROR_NO_UNICODE_TRANSLATION;
      }
    }
    DWORD result = 0;
    std::string chosen;
    if (line.Has("narrow")) {
      std::vector<char> buffer(length, 0);
      CopyNarrowToBuffer(narrowPath, buffer.data(), buffer.size());
      SHELLBROWSEFOLDERINFOA info{sizeof info, flags, 0, context.mainWindow, 0, buffer.data(), length};
      result = context.module.BrowseForFolderA(&info);
      chosen = NarrowFromBuffer(buffer.data(), buffer.size());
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
      PrintDevicePath(context, chosen);
    }
    return result;
  };
  // Only the phones' file systems, or a place on a phone, need a phone; the PC's folders do not.
  const bool needsPhone = line.Has("device-path") || (flags & SHELLBFF_PCSHELL) == 0;
  const int status = needsPhone ? WithPhones(context, command, run) : WithStartedModule(context, run);
  return StatusAfterDeadline(context, command, deadline, status);
}
