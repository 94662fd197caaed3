/*
 * Funnels both public calls into Answer, which tries the hook, then the environment variable, then
 * a box on screen, and otherwise takes the default button. Answers from the hook and the variable
 * count only if vorMessageBoxButtons lists them for the type; ShowBox builds its buttons from the
 * same list. The hook is state shared by all threads and guarded by one mutex.
 */
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"

namespace {

std::mutex& HookMutex() {
  // The mutex and the hook are never deleted, so a box raised during static destruction still
  // finds them.
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Hold HookMutex while using the returned reference.
MessageBoxHook& Hook() {
  static auto* hook = new MessageBoxHook;
  return *hook;
}

struct CAnswerName {
  const char* name;
  int id;
};

// Read in both directions, id to name for the log and name to id for parsing. Names must be lower
// case without spaces, dashes or underscores, because vorParseMessageBoxAnswer strips those from
// its input before comparing.
constexpr CAnswerName kAnswers[] = {
    {"ok", IDOK},         {"cancel", IDCANCEL},     {"abort", IDABORT},       {"retry", IDRETRY},
    {"ignore", IDIGNORE}, {"yes", IDYES},           {"no", IDNO},             {"tryagain", IDTRYAGAIN},
    {"continue", IDCONTINUE},
};

const char* AnswerName(int id) {
  for (const CAnswerName& answer : kAnswers) {
    if (answer.id == id) return answer.name;
  }
  return "?";
}

bool IsButtonOf(UINT type, int id) {
  for (const int button : vorMessageBoxButtons(type)) {
    if (button == id) return true;
  }
  return false;
}

// Qt has no standard button for Try Again or Continue, so they borrow Retry and Ignore. No box
// type offers both ids of such a pair, so the two never meet in one box.
QMessageBox::StandardButton StandardButtonOf(int id) {
  switch (id) {
    case IDOK:
      return QMessageBox::Ok;
    case IDCANCEL:
      return QMessageBox::Cancel;
    case IDABORT:
      return QMessageBox::Abort;
    case IDRETRY:
    case IDTRYAGAIN:
      return QMessageBox::Retry;
    case IDIGNORE:
    case IDCONTINUE:
      return QMessageBox::Ignore;
    case IDYES:
      return QMessageBox::Yes;
    case IDNO:
      return QMessageBox::No;
    default:
      return QMessageBox::NoButton;
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// On the GUI thread: a box a person answers.
int ShowBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type, const std::u16string& link) {
  QWidget* ownerWidget = vorWidgetFromHandle(owner);
  // The owner can be destroyed while the box's event loop runs, and Qt then deletes the box as its
  // child. The QPointer turns null in that case and the default answer is returned.
  QPointer<QMessageBox> box = new QMessageBox(ownerWidget != nullptr ? ownerWidget->window() : nullptr);
  // The box must outlive exec so that clickedButton can be read; it is deleted by hand further
  // down.
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  box->setWindowTitle(QString::fromStdU16String(caption));
  // Texts come from devices and files: shown as they are, never read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdU16String(text));
  box->setIcon(IconOf(type));
  if (!link.empty()) {
    // Escaping keeps a quote or angle bracket in the link from ending the href attribute. The
    // single arg call fills both places marked %1.
    const QString url = QString::fromStdU16String(link).toHtmlEscaped();
    box->setInformativeText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url));
  }
  // Keyed by button object because the standard button alone is ambiguous: Retry may stand for
  // IDRETRY or IDTRYAGAIN.
  std::map<QAbstractButton*, int> ids;
  const std::vector<int> buttons = vorMessageBoxButtons(type);
  const int defaultId = vorMessageBoxDefaultButton(type);
  for (const int id : buttons) {
    QPushButton* button = box->addButton(StandardButtonOf(id));
    if (id == IDCONTINUE) button->setText(QStringLiteral("&Continue"));
    ids[button] = id;
    if (id == defaultId) box->setDefaultButton(button);
    // Escape answers Cancel, or OK on a box that has only OK; other boxes ignore it.
    if (id == IDCANCEL || (buttons.size() == 1 && id == IDOK)) box->setEscapeButton(button);
  }
  box->exec();
  if (!box) return defaultId;
  const auto found = ids.find(box->clickedButton());
  // A box closed without one of its buttons counts as Cancel where that is offered, otherwise as
  // the default button.
  const int answer = found != ids.end() ? found->second : (IsButtonOf(type, IDCANCEL) ? IDCANCEL : defaultId);
  delete box.data();
  return answer;
}

void WriteToStderr(const std::u16string& text, const std::u16string& caption, int answer, const char* how) {
  std::fprintf(stderr, "vorshell: message box \"%s\": %s -> %s (%s)\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str(),
               AnswerName(answer), how);
}

int Answer(HWND owner, LPCWSTR textIn, LPCWSTR captionIn, UINT type, LPCWSTR linkIn) {
  const std::u16string text = WStr(textIn);
  // Only a null caption becomes "Error"; an empty one is kept.
  const std::u16string caption = captionIn != nullptr ? WStr(captionIn) : std::u16string(u"Error");
  const std::u16string link = WStr(linkIn);
  const int fallback = vorMessageBoxDefaultButton(type);

  MessageBoxHook hook;
  {
    // The hook is copied under the lock and called after it is released, so a hook that calls
    // SetMessageBoxHook or raises another box does not deadlock.
    std::lock_guard lock(HookMutex());
    hook = Hook();
  }
  if (hook) {
    int answer = 0;
    try {
      answer = hook(owner, text, caption, type);
    } catch (...) {
      vorUiLogInternalError("MessageBox", "Hook");
      return fallback;
    }
    if (IsButtonOf(type, answer)) return answer;
    vorUiLog(2, "Message box hook answered %d, which the box (type 0x%X) does not offer", answer, type);
    return fallback;
  }

  if (const char* scripted = std::getenv("VORSHELL_MSGBOX_ANSWER"); scripted != nullptr && *scripted != '\0') {
    const int answer = vorParseMessageBoxAnswer(scripted);
    // Unreadable text parses to 0, which is no button's id, so it is refused here like an answer
    // the box does not offer.
    if (IsButtonOf(type, answer)) {
      WriteToStderr(text, caption, answer, "VORSHELL_MSGBOX_ANSWER");
      return answer;
    }
    vorUiLog(2, "VORSHELL_MSGBOX_ANSWER=%s is not an answer of this box (type 0x%X)", scripted, type);
    WriteToStderr(text, caption, fallback, "default button");
    return fallback;
  }

  // A box needs a person and a display; an owner on another thread shows it there.
  const std::shared_ptr<CWindowImpl> ownerImpl = FindWindowImpl(owner);
  if (ownerImpl && !ownerImpl->OnOwnerThread()) {
    // Answer runs again on the owner's thread, where the thread test no longer holds and the box
    // can be shown. The lambda captures by reference, so this frame must stay in place until the
    // call has returned its result.
    return static_cast<int>(CallOnWindowThread(
        owner, [&](CWindowImpl&) -> LRESULT { return Answer(owner, textIn, captionIn, type, linkIn); }, fallback));
  }
  CApplicationScope scope;
  if (!scope.IsReady() || vorIsHeadless()) {
    WriteToStderr(text, caption, fallback, "no display");
    return fallback;
  }
  return ShowBox(owner, text, caption, type, link);
}

}  // namespace

// The order matters: vorMessageBoxDefaultButton indexes into this list, and ShowBox adds the
// buttons in the same sequence.
std::vector<int> vorMessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
      return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
      return {IDOK};
  }
}

int vorMessageBoxDefaultButton(UINT type) {
  const std::vector<int> buttons = vorMessageBoxButtons(type);
  // The default button's number sits in bits 8 to 11, counted from 0. For MB_YESNO with
  // MB_DEFBUTTON2, 0x100 >> 8 = 1 picks IDNO; with MB_DEFBUTTON3 the index 2 is past the end, so
  // the first button, IDYES, is taken.
  const std::size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

// Ignores ASCII case and separators, so "Try-Again" matches "tryagain". A number is accepted only
// if the table holds that id: "10" gives IDTRYAGAIN, "99" gives 0. The limit of two digits keeps
// atoi well within range.
int vorParseMessageBoxAnswer(std::string_view answer) {
  std::string lower;
  for (const char c : answer) {
    if (c == ' ' || c == '-' || c == '_') continue;
    lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  for (const CAnswerName& name : kAnswers) {
    if (lower == name.name) return name.id;
  }
  if (!lower.empty() && lower.size() <= 2 && lower.find_first_not_of("0123456789") == std::string::npos) {
    const int id = std::atoi(lower.c_str());
    for (const CAnswerName& name : kAnswers) {
      if (name.id == id) return id;
    }
  }
  return 0;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) { return Answer(owner, text, caption, type, nullptr); }

int vorMessageBoxWithLink(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR link) {
  return Answer(owner, text, caption, type, link);
}

// A call already under way finishes with its own copy of the earlier hook; the new one applies to
// boxes asked for afterwards.
void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}
