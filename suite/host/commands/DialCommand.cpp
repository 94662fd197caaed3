// vorshell dial: the dial dialog with a number, a name and a phone to preselect.
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/ui/CComboBox.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/CDialogDeadline.h"
#include "suite/host/COpenedSource.h"
#include "suite/host/PhoneLinks.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/DeviceRecords.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

constexpr UINT kDialTemplateId = 109;
constexpr int kSourceListId = 1003;
constexpr int kFollowMs = 50;
// The phone writes the network's answer to a USSD request into this stream of the class.
constexpr DWORD kUssdAnswerStream = 0;

// The export does not say which phone the dialog used, and the user may pick another in the
// list; the list's choice is followed while the dialog is up, so the answer to a USSD request
// is read from the phone that sent it.
class CChosenSource {
public:
  void Follow(HWND dialog, UINT templateId) {
    if (templateId != kDialTemplateId) {
      return;
    }
    Read(dialog);
    auto* timer = new QTimer(m_timers.get());
    QObject::connect(timer, &QTimer::timeout, timer, [this, dialog, timer] {
      if (!IsWindow(dialog)) {
        timer->stop();
        return;
      }
      Read(dialog);
    });
    timer->start(kFollowMs);
  }
  DWORD Get() const { return m_sourceId; }

private:
  void Read(HWND dialog) {
    const CComboBox list(GetDlgItem(dialog, kSourceListId));
    const int selected = list.GetCurSel();
    if (selected >= 0) {
      m_sourceId = static_cast<DWORD>(list.GetItemData(selected));
    }
  }

  DWORD m_sourceId = 0;
  std::unique_ptr<QObject> m_timers = std::make_unique<QObject>();
};

// The network's answer to the USSD request the source sent last.
DWORD ReadUssdAnswer(DWORD sourceId, std::u16string& answer) {
  COpenedSource source;
  if (const DWORD code = source.Open(sourceId)) {
    return code;
  }
  if (const DWORD code = vorSelectClass(source.Get(), CAPABILITY_USSD, SRCCLASS_USSD)) {
    return code;
  }
  DWORD size = 0;
  if (const DWORD code = vorReadStream(source.Get(), CAPABILITY_USSD, kUssdAnswerStream, 0, 0, nullptr, &size)) {
    return code;
  }
  std::vector<BYTE> bytes(size);
  if (size > 0) {
    if (const DWORD code =
            vorReadStream(source.Get(), CAPABILITY_USSD, kUssdAnswerStream, 0, 0, bytes.data(), &size)) {
      return code;
    }
    bytes.resize(size);
  }
  SUssdRecord record;
  if (const DWORD code = DecodeUssdRecord(bytes, &record)) {
    return code;
  }
  answer = record.text;
  return 0;
}

// "answer: ..." after a USSD request went out; a phone that keeps no answer is told on stderr.
void PrintUssdAnswer(CHostContext& context, DWORD sourceId) {
  std::u16string answer;
  const DWORD code = sourceId != 0 ? ReadUssdAnswer(sourceId, answer) : ERROR_INVALID_PARAMETER;
  if (code != 0) {
    context.err << "vorshell dial: the network's answer cannot be read: " << DescribeResult(code) << "\n";
    return;
  }
  if (answer.empty()) {
    context.err << "vorshell dial: the network gave no answer text\n";
    return;
  }
  context.out << "answer: " << ToUtf8(answer) << "\n";
}

}  // namespace

int RunDialCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("dial");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"number", "name", "source", "timeout"}, {"monitor", "now", "narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  std::string number = line.Value("number").value_or("");
  std::string extension;
  if (!line.Words().empty()) {
    // A tel: or callto: link gives the number; the dialog shows it, and nothing is dialled
    // before the user presses the button (unless --now asks for it).
    const std::string& word = line.Words().front();
    const char* linkCommand = PhoneLinkCommand(word);
    if (line.Words().size() > 1 || linkCommand == nullptr || std::string(linkCommand) != "dial") {
      return UsageError(context, command, "unexpected word \"" + PrintableLinkText(line.Words().back()) + "\"");
    }
    if (line.Has("number")) {
      return UsageError(context, command, "give the number as --number or as a link, not both");
    }
    CDialLink link;
    if (!ParseDialLink(word, link, &error)) {
      return UsageError(context, command, "malformed link: " + error);
    }
    number = link.number;
    extension = link.extension;
  }
  DWORD source = 0;
  DWORD seconds = 0;
  if (!line.Number("source", 0, source, &error) || !DialogSeconds(context, line, seconds, &error)) {
    return UsageError(context, command, error);
  }
  DWORD flags = 0;
  if (line.Has("monitor")) {
    flags |= SHELLDIAL_MONITOR;
  }
  if (line.Has("now")) {
    flags |= SHELLDIAL_DIALNOW;
  }
  const std::string name = line.Value("name").value_or("");
  std::string narrowName;
  std::string narrowNumber;
  if (line.Has("narrow") &&
      (!ToNarrow("--name", name, narrowName, &error) || !ToNarrow("--number", number, narrowNumber, &error))) {
    return UsageError(context, command, error);
  }

  CChosenSource chosen;
  const CDialogDeadline deadline(seconds, [&chosen](HWND dialog, UINT templateId) { chosen.Follow(dialog, templateId); });
  const int status = WithPhones(context, command, [&] {
    DWORD result = 0;
    std::string nameBack;
    std::string numberBack;
    if (line.Has("narrow")) {
      SHELLDIALINFOA info{};
      info.cbSize = sizeof info;
      info.dwFlags = flags;
      info.dwSourceId = source;
      info.hwndOwner = context.mainWindow;
      CopyNarrowToBuffer(narrowName, info.szName, SHELLDIAL_TEXT_LENGTH);
      CopyNarrowToBuffer(narrowNumber, info.szNumber, SHELLDIAL_TEXT_LENGTH);
      result = context.module.DialA(&info);
      nameBack = NarrowFromBuffer(info.szName, SHELLDIAL_TEXT_LENGTH);
      numberBack = NarrowFromBuffer(info.szNumber, SHELLDIAL_TEXT_LENGTH);
    } else {
      SHELLDIALINFOW info{};
      info.cbSize = sizeof info;
      info.dwFlags = flags;
      info.dwSourceId = source;
      info.hwndOwner = context.mainWindow;
      CopyToBuffer(name, info.szName, SHELLDIAL_TEXT_LENGTH);
      CopyToBuffer(number, info.szNumber, SHELLDIAL_TEXT_LENGTH);
      result = context.module.DialW(&info);
      nameBack = FromBuffer(info.szName, SHELLDIAL_TEXT_LENGTH);
      numberBack = FromBuffer(info.szNumber, SHELLDIAL_TEXT_LENGTH);
    }
    PrintResult(context, result);
    context.out << "name: " << nameBack << "\n"
                << "number: " << numberBack << "\n";
    // The dialog ends with OK only after a USSD request went out.
    if (result == 0) {
      PrintUssdAnswer(context, chosen.Get());
    }
    // A phone dials no extension in the number: it is keyed in once the call is answered.
    if (!extension.empty()) {
      context.out << "extension: " << extension << "\n";
    }
    return result;
  });
  return StatusAfterDeadline(context, command, deadline, status);
}
