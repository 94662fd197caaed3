// vorshell contacts: picks numbers, e-mail addresses or notes from the phonebooks.
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/commands/HostCommands.h"

namespace {

constexpr DWORD kDefaultLength = 4096;

// Texts each ended by a 0, the list ended by an empty text.
bool FillList(const std::vector<std::string>& texts, std::vector<WCHAR>& buffer) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const std::u16string wide = FromUtf8(text);
    if (wide.empty() || at + wide.size() + 2 > buffer.size()) {
      return false;
    }
    std::copy(wide.begin(), wide.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    at += wide.size();
    buffer[at++] = 0;
  }
  buffer[at] = 0;
  return true;
}

std::vector<std::string> ReadList(const std::vector<WCHAR>& buffer) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < buffer.size() && buffer[at] != 0) {
    std::size_t end = at;
    while (end < buffer.size() && buffer[end] != 0) {
      ++end;
    }
    texts.push_back(ToUtf8(std::u16string_view(buffer.data() + at, end - at)));
    at = end + 1;
  }
  return texts;
}

}  // namespace

int RunContactsCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("contacts");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"source", "pick", "length"}, {"single", "emails", "notes", "numbers"}, &error)) {
    return UsageError(context, command, error);
  }
  if (!line.Words().empty()) {
    return UsageError(context, command, "unexpected word \"" + line.Words().front() + "\"");
  }
  DWORD source = 0;
  DWORD length = kDefaultLength;
  if (!line.Number("source", 0, source, &error) || !line.Number("length", kDefaultLength, length, &error)) {
    return UsageError(context, command, error);
  }
  if (length < 2 || length > 1u << 20) {
    return UsageError(context, command, "--length must lie between 2 and 1048576 characters");
  }
  DWORD flags = 0;
  if (line.Has("single")) {
    flags |= SHELLPB_SINGLEPICK;
  }
  if (line.Has("emails")) {
    flags |= SHELLPB_EMAILS;
  }
  if (line.Has("notes")) {
    flags |= SHELLPB_NOTES;
  }
  if (line.Has("numbers") || flags == 0) {
    flags |= SHELLPB_NUMBERS;
  }
  std::vector<WCHAR> buffer(length, 0);
  if (!FillList(line.Values("pick"), buffer)) {
    return UsageError(context, command, "the --pick texts must be non-empty and fit into --length");
  }

  return WithStartedModule(context, [&] {
    SHELLPHONEBOOKBROWSEINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = flags;
    info.hwndOwner = context.mainWindow;
    info.pBuffer = buffer.data();
    info.cchBuffer = length;
    info.dwSourceId = source;
    const DWORD result = context.module.PhonebookBrowseW(&info);
    PrintResult(context, result);
    if (result == 0) {
      for (const std::string& text : ReadList(buffer)) {
        context.out << "picked: " << text << "\n";
      }
    }
    return result;
  });
}
