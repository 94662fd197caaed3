// vorshell contacts: picks numbers, e-mail addresses or notes from the phonebooks.
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/CListCtrl.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/CDialogDeadline.h"
#include "suite/host/commands/HostCommands.h"

namespace {

constexpr DWORD kDefaultLength = 4096;
constexpr UINT kBrowseTemplateId = 169;
constexpr int kListId = 1013;
constexpr WORD kAddButtonId = 1027;
constexpr int kPollMs = 50;
constexpr qint64 kLoadWaitMs = 10000;

// Polls in a row that must show the same number of rows before they are taken: phonebooks
// of several sources arrive one after another, and each arrival refills the list.
constexpr int kSettledPolls = 3;

// How a scripted answer went: whether rows were there to take.
struct STakeOutcome {
  bool tookRows = false;
};

// Answers the browse dialog for a scripted run (and without a display, where nobody else
// can): once its list shows rows that stay (or after 10 s) the first `take` rows are added
// to the result, then `button` ends the dialog.
DialogAutomationHook AnswerBrowseDialog(int button, DWORD take, std::shared_ptr<STakeOutcome> outcome) {
  return [button, take, outcome](HWND dialog, UINT templateId) {
    if (templateId != kBrowseTemplateId) {
      return;
    }
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    auto settled = std::make_shared<std::pair<int, int>>(-1, 0);  // rows last seen, polls unchanged
    waited->start();
    QObject::connect(timer, &QObject::destroyed, [waited] { delete waited; });
    QObject::connect(timer, &QTimer::timeout, [dialog, button, take, timer, waited, settled, outcome] {
      if (!IsWindow(dialog)) {
        timer->deleteLater();
        return;
      }
      CListCtrl list(GetDlgItem(dialog, kListId));
      const int rows = list.GetItemCount();
      if (rows == settled->first) {
        ++settled->second;
      } else {
        *settled = {rows, 0};
      }
      const bool waiting = rows == 0 || settled->second < kSettledPolls;
      if (take > 0 && waiting && waited->elapsed() < kLoadWaitMs) {
        return;
      }
      timer->stop();
      timer->deleteLater();
      if (take > 0 && rows > 0) {
        outcome->tookRows = true;
        list.SetItemState(-1, 0, LVIS_SELECTED);
        for (int row = 0; row < rows && static_cast<DWORD>(row) < take; ++row) {
          list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kAddButtonId, BN_CLICKED), 0);
      }
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED), 0);
    });
    timer->start(kPollMs);
  };
}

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
  if (!line.Parse(argc, argv, {"source", "pick", "length", "answer", "take", "timeout"}, {"single", "emails", "notes", "numbers"},
                  &error)) {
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
  DWORD take = 0;
  DWORD seconds = 0;
  if (!line.Number("take", 0, take, &error) || !DialogSeconds(context, line, seconds, &error)) {
    return UsageError(context, command, error);
  }
  int answer = 0;
  if (const std::optional<std::string> value = line.Value("answer")) {
    if (*value == "ok") {
      answer = IDOK;
    } else if (*value == "cancel") {
      answer = IDCANCEL;
    } else {
      return UsageError(context, command, "--answer takes ok or cancel");
    }
  } else if (take > 0) {
    answer = IDOK;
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

  const auto outcome = std::make_shared<STakeOutcome>();
  const CDialogDeadline deadline(seconds,
                                 answer != 0 ? AnswerBrowseDialog(answer, take, outcome) : DialogAutomationHook());
  const int status = WithPhones(context, command, [&] {
    SHELLPHONEBOOKBROWSEINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = flags;
    info.hwndOwner = context.mainWindow;
    info.pBuffer = buffer.data();
    info.cchBuffer = length;
    info.dwSourceId = source;
    const DWORD result = context.module.PhonebookBrowseW(&info);
    PrintResult(context, result);
    // Too small a buffer holds the whole values before the first that did not fit.
    if (result == 0 || result == ERROR_INSUFFICIENT_BUFFER) {
      for (const std::string& text : ReadList(buffer)) {
        context.out << "picked: " << text << "\n";
      }
    }
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      context.err << "vorshell contacts: the picked values do not all fit into --length " << length
                  << " characters; the ones that fit are shown, a larger --length takes them all\n";
    }
    if (result == 0 && take > 0 && !outcome->tookRows) {
      // The dialog ended with OK, but what was asked for was never there to take.
      context.err << "vorshell contacts: the list showed no contacts within " << kLoadWaitMs / 1000
                  << " s; nothing was taken\n";
      return static_cast<DWORD>(ERROR_TIMEOUT);
    }
    return result;
  });
  return StatusAfterDeadline(context, command, deadline, status);
}
