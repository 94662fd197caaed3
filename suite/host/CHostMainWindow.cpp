/*
 * Shows the phones in a Qt window and runs the shell module's actions on the selected one. A
 * refresh describes each source, fills the list and gives the phones that can take calls to the
 * call watch, whose rings come back through OnRing. The selection decides which buttons are
 * enabled, and an action's outcome goes to the status line. The actions share one in-dialog flag,
 * so a ring does not open a second dialog over a running one. RunHostMainWindow sets the order:
 * start the library, register the window handle, run the event loop, destroy the window, free the
 * library.
 */
#include "suite/host/CHostMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/CIncomingCallWatch.h"
#include "suite/host/COpenedSource.h"
#include "suite/host/CapabilityNames.h"
#include "suite/host/PhonesAvailability.h"
#include "suite/host/SmsRecipients.h"
#include "suite/support/DialNumber.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

// What a source is, as far as the actions care.
enum class ESourceKind { Phone, Sim, Backup, Other };

// Types not listed are split at 23: type 1 counts as a phone, type 23 and above as Other, so
// phone-only actions refuse the latter.
ESourceKind KindOf(const VOR_UNIQUE_ID& id) {
  switch (id.type) {
    case 0:
    case 7:
      return ESourceKind::Backup;
    case 4:
      return ESourceKind::Sim;
    case 2:
    case 3:
    case 5:
    case 8:
    case 18:
    case 19:
      return ESourceKind::Other;
    default:
      return id.type >= 23 ? ESourceKind::Other : ESourceKind::Phone;
  }
}

// One row of the phone list: what the actions need to know of the source.
struct SSourceRow {
  // The name used in messages; `text` is the whole list row with id and capability names.
  QString label;
  QString text;
  ESourceKind kind = ESourceKind::Other;
  // Stays false until the state was read, so a source that fails before that is refused for
  // phone-only actions.
  bool available = false;
  // Holds only capabilities that CapabilityNames asked about and the source confirmed; for one it
  // does not ask about, Can returns false.
  std::vector<DWORD> capabilities;
  bool Can(DWORD capability) const {
    return std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
  }
};

// Opens the source just for this call and returns a plain copy of the facts. A source that cannot
// be opened still gets a row, with the defaults: kind Other, not available, no capabilities.
SSourceRow DescribeSource(DWORD sourceId) {
  SSourceRow row;
  COpenedSource handle;
  if (handle.Open(sourceId) != 0) {
    row.label = QString("source %1").arg(sourceId);
    row.text = row.label + " (cannot be opened)";
    return row;
  }
  row.text = QString("%1").arg(sourceId);
  if (CSource* source = vorGetSourceObject(handle.Get())) {
    std::u16string label;
    try {
      source->GetLabel(label);
      row.kind = KindOf(source->GetUniqueId());
      // A set bit 0 means not available: state 0x5 gives false, 0x4 gives true.
      row.available = (source->GetState() & 0x1) == 0;
    } catch (const vo::CException&) {
      // An exception skips the remaining reads, so their fields keep the refusing defaults. The
      // capabilities are still asked for below.
      label = u"?";
    }
    row.label = QString::fromStdU16String(label);
    // The same words, in the same order, as every other listing of sources; what is asked on
    // the way is what the actions check later.
    const std::string names = CapabilityNames([source, &row](DWORD capability) {
      DWORD supported = 0;
      // The call must succeed and also report a nonzero value; a success code alone does not mean
      // support.
      const bool supports = source->TestCapability(capability, &supported) == 0 && supported != 0;
      if (supports) {
        row.capabilities.push_back(capability);
      }
      return supports;
    });
    row.text += "  " + row.label + "  [" + QString::fromStdString(names) + "]";
  }
  return row;
}

// Why the source cannot do an action that needs the capability (and, with `phoneOnly`, a
// connected phone); empty when it can.
QString WhyNot(const SSourceRow& row, DWORD capability, const char* doing, bool phoneOnly = true) {
  // Without `phoneOnly` neither kind nor availability is looked at, so a stored backup with the
  // capability passes.
  if (!phoneOnly) {
    return row.Can(capability) ? QString() : QString("%1 cannot %2").arg(row.label, doing);
  }
  // The kind is tested before availability and capability, so a SIM card is reported as a SIM card
  // even when it is also unavailable.
  switch (row.kind) {
    case ESourceKind::Sim:
      return QString("%1 is a SIM card: it cannot %2").arg(row.label, doing);
    case ESourceKind::Backup:
      return QString("%1 is a stored backup: it cannot %2").arg(row.label, doing);
    case ESourceKind::Other:
      return QString("%1 is not a phone: it cannot %2").arg(row.label, doing);
    case ESourceKind::Phone:
      break;
  }
  if (!row.available) {
    return QString("%1 is busy or not connected").arg(row.label);
  }
  if (!row.Can(capability)) {
    return QString("%1 cannot %2").arg(row.label, doing);
  }
  return {};
}

// The status line: one line cut to the width it is given, the whole text as its tooltip. It
// asks for no width of its own, so no status ever widens the window.
class CStatusLine final : public QLabel {
public:
  CStatusLine() {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  void SetFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    Elide();
  }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
  QSize sizeHint() const override { return {0, fontMetrics().height()}; }

protected:
  // The cut depends on the width, so it is made again on each resize.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

private:
  // Starts from the uncut text each time; cutting the shown text again could not bring words back
  // when the window grows. Line breaks become two spaces to keep the result on one line.
  void Elide() {
    QString line = m_full;
    line.replace('\n', "  ");
    setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, width())));
  }
  QString m_full;
};

// The host's compose window: recipients with what each is sent to, the contact picker, the
// text.
class CSmsComposeDialog final : public QDialog {
public:
  // Widgets are created without a parent here; they get one when their layout is installed in the
  // dialog, which then deletes them.
  CSmsComposeDialog(QWidget* parent, CHostContext& context, DWORD sourceId)
      : QDialog(parent), m_context(context), m_sourceId(sourceId) {
    setWindowTitle("Send SMS");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* recipientsRow = new QHBoxLayout;
    m_recipients = new QLineEdit;
    m_recipients->setPlaceholderText("numbers or names with numbers, separated by ; or ,");
    auto* pick = new QPushButton("Contacts...");
    recipientsRow->addWidget(m_recipients, 1);
    recipientsRow->addWidget(pick);
    form->addRow("&To:", recipientsRow);
    m_resolved = new QLabel;
    m_resolved->setWordWrap(true);
    m_resolved->setTextFormat(Qt::PlainText);
    form->addRow("Sent to:", m_resolved);
    m_text = new QPlainTextEdit;
    form->addRow("&Text:", m_text);
    layout->addLayout(form);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->button(QDialogButtonBox::Ok)->setText("Send");
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_recipients, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { Update(); });
    connect(pick, &QPushButton::clicked, this, [this] { Pick(); });
    setTabOrder(m_recipients, pick);
    setTabOrder(pick, m_text);
    setTabOrder(m_text, m_buttons);
    resize(480, 300);
    // The signals fire only on a change, so this first call puts up "nobody yet" and disables Send
    // for the empty form.
    Update();
  }

  std::u16string Recipients() const { return m_recipients->text().toStdU16String(); }
  std::u16string Text() const { return m_text->toPlainText().toStdU16String(); }

private:
  // Recomputes everything from the two input fields on each change. Send is enabled only with at
  // least one recipient, a number for every recipient and some text.
  void Update() {
    const std::vector<SSmsRecipient> recipients = SplitSmsRecipients(Recipients());
    QStringList lines;
    // An empty list must start as false, or the loop below would leave "all have numbers" true for
    // nobody.
    bool allNumbers = !recipients.empty();
    for (const SSmsRecipient& recipient : recipients) {
      const QString entry = QString::fromStdU16String(recipient.entry);
      if (recipient.number.empty()) {
        lines << entry + "  -  not a phone number";
        allNumbers = false;
      } else {
        lines << entry + "  ->  " + QString::fromStdU16String(recipient.number);
      }
    }
    m_resolved->setText(lines.isEmpty() ? QString("nobody yet") : lines.join("\n"));
    QPushButton* send = m_buttons->button(QDialogButtonBox::Ok);
    const bool hasText = !m_text->toPlainText().isEmpty();
    send->setEnabled(allNumbers && hasText);
    send->setToolTip(!allNumbers ? "Every recipient needs a phone number"
                                 : (!hasText ? "There is no text to send" : QString()));
  }

  // Lets the module's phonebook dialog fill a buffer and appends the picks to the recipients
  // already typed. An error or a cancelled pick leaves the field as it was.
  void Pick() {
    std::vector<WCHAR> buffer(4096, 0);
    SHELLPHONEBOOKBROWSEINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = SHELLPB_NUMBERS;
    info.hwndOwner = m_context.mainWindow;
    info.pBuffer = buffer.data();
    info.cchBuffer = static_cast<DWORD>(buffer.size());
    info.dwSourceId = m_sourceId;
    if (m_context.module.PhonebookBrowseW == nullptr || m_context.module.PhonebookBrowseW(&info) != 0) {
      return;
    }
    QStringList picked;
    // The buffer holds zero-terminated texts in a row, ended by an empty one. With "12", 0, "345",
    // 0, 0 the loop reads at 0 and 3 and stops at 7.
    for (std::size_t at = 0; at < buffer.size() && buffer[at] != 0;) {
      const std::u16string text(buffer.data() + at);
      picked << QString::fromStdU16String(text);
      at += text.size() + 1;
    }
    QString all = m_recipients->text().trimmed();
    // Adds a separator only where one is needed: "5" plus "7" gives "5; 7", while "5;" gives
    // "5;7".
    if (!all.isEmpty() && !all.endsWith(';')) {
      all += "; ";
    }
    // Setting the text emits textChanged, which runs Update, so the resolved list and the Send
    // button follow without a call here.
    m_recipients->setText(all + picked.join("; "));
  }

  CHostContext& m_context;
  const DWORD m_sourceId;
  QLineEdit* m_recipients = nullptr;
  QLabel* m_resolved = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QDialogButtonBox* m_buttons = nullptr;
};

class CClosingWindow : public CHostMainWindow {
public:
  using CHostMainWindow::CHostMainWindow;
  // Null until RunHostMainWindow sets it; a window without a module closes without asking.
  CShellModule* module = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override {
    // The module asks the user when files are still open for editing.
    if (module != nullptr && module->QueryShutdown() == 0) {
      // An ignored close event keeps the window open, and with it the event loop running.
      event->ignore();
      return;
    }
    event->accept();
  }
};

// Marks the window as running a module dialog for as long as it lives.
class CDialogScope {
public:
  explicit CDialogScope(bool& flag) : m_flag(flag) { m_flag = true; }
  CDialogScope(const CDialogScope&) = delete;
  CDialogScope& operator=(const CDialogScope&) = delete;
  // Clears the flag instead of restoring it, so scopes on the same flag must not nest: the inner
  // one would clear it while the outer dialog is still open.
  ~CDialogScope() { m_flag = false; }

private:
  bool& m_flag;
};

}  // namespace

// The order matters towards the end: the buttons, the status line and m_calls must exist before
// RefreshSources, which updates the buttons and passes a list to the watch.
CHostMainWindow::CHostMainWindow(CHostContext& context) : m_context(context) {
  setWindowTitle("vorShell");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Phones:"));
  m_noPhones = new QLabel;
  m_noPhones->setWordWrap(true);
  m_noPhones->setTextFormat(Qt::PlainText);
  // The ignored width lets a long explanation wrap inside the window instead of widening it.
  m_noPhones->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_noPhones->hide();
  layout->addWidget(m_noPhones);
  m_sources = new QListWidget;
  layout->addWidget(m_sources);

  auto* buttons = new QHBoxLayout;
  struct Action {
    const char* text;
    void (CHostMainWindow::*run)();
    // Where to store the created button; the loop fills the members through it that UpdateActions
    // uses later.
    QPushButton** button;
  };
  QPushButton* contacts = nullptr;
  QPushButton* browse = nullptr;
  const Action actions[] = {
      {"Dial...", &CHostMainWindow::Dial, &m_dial},
      {"Send SMS...", &CHostMainWindow::SendSms, &m_sms},
      {"Contacts...", &CHostMainWindow::PickContacts, &contacts},
      {"Browse...", &CHostMainWindow::BrowseFolders, &browse},
      {"Open a phone's file...", &CHostMainWindow::OpenFile, &m_open},
      {"Install...", &CHostMainWindow::InstallApplication, &m_install},
  };
  for (const Action& action : actions) {
    auto* button = new QPushButton(action.text);
    // The lambda gets its own copy of the member pointer, because the table is local and gone by
    // the time a button is clicked.
    const auto run = action.run;
    connect(button, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
    buttons->addWidget(button);
    *action.button = button;
  }
  contacts->setToolTip("Pick numbers from the phonebooks of every phone");
  browse->setToolTip("Browse the folders of the PC and the phones");
  auto* refresh = new QPushButton("Refresh");
  refresh->setToolTip("List the phones of the phones folder again");
  connect(refresh, &QPushButton::clicked, this, [this] { RefreshSources(); });
  buttons->addWidget(refresh);
  layout->addLayout(buttons);

  m_status = new CStatusLine;
  layout->addWidget(m_status);
  connect(m_sources, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  m_calls = std::make_unique<CIncomingCallWatch>(this, [this](DWORD id) { OnRing(id); });
  RefreshSources();
}

CHostMainWindow::~CHostMainWindow() = default;

// Publishes the native handle that module calls pass as their owner window, so it has to run
// before any action. On failure the context and g_App are left unchanged.
DWORD CHostMainWindow::Register() {
  if (const DWORD code = m_window.AttachWidget(this); code != 0) {
    return code;
  }
  m_context.mainWindow = m_window.GetSafeHwnd();
  g_App.SetMainWindow(m_context.mainWindow);
  return 0;
}

// Rebuilds the list from nothing. The previous selection is not kept: the row is chosen anew
// below.
void CHostMainWindow::RefreshSources() {
  m_sources->clear();
  std::vector<DWORD> ids;
  (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu);  // on failure the list stays empty
  std::vector<DWORD> callable;
  for (DWORD id : ids) {
    const SSourceRow row = DescribeSource(id);
    auto* item = new QListWidgetItem(row.text);
    item->setData(Qt::UserRole, static_cast<uint>(id));
    m_sources->addItem(item);
    // Only whether the answer is empty counts, so no action text is passed. The default
    // `phoneOnly` applies: it must be an available phone with the call capability.
    if (WhyNot(row, CAPABILITY_CALLS, "").isEmpty()) {
      callable.push_back(id);
    }
  }
  const std::string why = ids.empty() ? WhyNoPhones() : std::string();
  m_noPhones->setText(QString::fromStdString(why));
  m_noPhones->setVisible(!why.empty());
  if (m_sources->count() > 0) {
    // The first phone that takes calls is what a user mostly wants; else the first row.
    int first = 0;
    // Looks for the row of the first callable id: with ids 4, 7, 9 and callable 7, 9 it selects
    // row 1. With nothing callable the loop does not run and row 0 stays.
    for (int row = 0; row < m_sources->count() && !callable.empty(); ++row) {
      if (m_sources->item(row)->data(Qt::UserRole).toUInt() == callable.front()) first = row;
    }
    m_sources->setCurrentRow(first);
  }
  // The watch gets the complete new list on each refresh, also when it is empty.
  m_calls->Watch(callable);
  // Needed besides the row signal: a list that was empty and stays empty emits none, and the
  // buttons would keep their old state.
  UpdateActions();
}

std::vector<DWORD> CHostMainWindow::WatchedPhones() const { return m_calls->Watched(); }

// Returns 0 when no row is current, which UpdateActions takes as no phone selected.
DWORD CHostMainWindow::SelectedSource() const {
  const QListWidgetItem* item = m_sources->currentItem();
  return item != nullptr ? item->data(Qt::UserRole).toUInt() : 0;
}

void CHostMainWindow::UpdateActions() {
  const DWORD id = SelectedSource();
  // The source is opened and asked again on each update, so the buttons show its state at that
  // moment; a later change shows only after a new selection or a refresh.
  const SSourceRow row = id != 0 ? DescribeSource(id) : SSourceRow{};
  struct Rule {
    QPushButton* button;
    DWORD capability;
    const char* doing;
    bool phoneOnly;  // a SIM card or a stored backup cannot do it even with the capability
    const char* what;
  };
  const Rule rules[] = {
      {m_dial, CAPABILITY_CALLS, "place calls", true, "Dial a number or send a USSD request through the phone"},
      {m_sms, CAPABILITY_SMS, "send text messages", true, "Send a text message through the phone"},
      {m_open, CAPABILITY_FILESYSTEM, "hold files", false, "Open a file of a phone in its application"},
      {m_install, CAPABILITY_FILESYSTEM, "take applications", true, "Install an application on the phone"},
  };
  for (const Rule& rule : rules) {
    // One text decides both things: empty enables the button, otherwise it becomes the tooltip
    // that explains why the button is disabled.
    const QString why =
        id == 0 ? QString("No phone is selected") : WhyNot(row, rule.capability, rule.doing, rule.phoneOnly);
    rule.button->setEnabled(why.isEmpty());
    rule.button->setToolTip(why.isEmpty() ? QString(rule.what) : why);
  }
}

void CHostMainWindow::SetStatus(const QString& text) {
  m_statusText = text;
  // The cast relies on the constructor having created m_status as a CStatusLine; another label
  // type there would break it.
  static_cast<CStatusLine*>(m_status)->SetFullText(text);
}

QString CHostMainWindow::StatusText() const { return m_statusText; }

// Puts action, result and optional detail in one line: "contacts" with detail "12; 345" ends in "
// - 12; 345", and an empty detail adds no dash.
void CHostMainWindow::ShowResult(const char* action, DWORD code, const QString& detail) {
  QString text = QString("%1: %2").arg(action, QString::fromStdString(DescribeResult(code)));
  if (!detail.isEmpty()) {
    text += " - " + detail;
  }
  SetStatus(text);
}

void CHostMainWindow::OnRing(DWORD sourceId) {
  if (m_inDialog || m_context.module.DialW == nullptr) {
    return;  // the user is busy with a dialog; the phone keeps ringing
  }
  // Set before the module call, so a further ring that arrives while this dialog runs returns
  // above. Such a ring is dropped here, not queued.
  const CDialogScope scope(m_inDialog);
  SHELLDIALINFOW info{};
  info.cbSize = sizeof info;
  info.dwFlags = SHELLDIAL_MONITOR;
  info.dwSourceId = sourceId;
  info.hwndOwner = m_context.mainWindow;
  ShowResult("incoming call", m_context.module.DialW(&info));
}

void CHostMainWindow::Dial() {
  const CDialogScope scope(m_inDialog);
  // The braces zero every field; only size, source and owner are filled in. OnRing differs by its
  // monitor flag.
  SHELLDIALINFOW info{};
  info.cbSize = sizeof info;
  info.dwSourceId = SelectedSource();
  info.hwndOwner = m_context.mainWindow;
  ShowResult("dial", m_context.module.DialW(&info));
}

void CHostMainWindow::SendSms() {
  // Covers both the compose window and the sending after it, so no ring comes between them.
  const CDialogScope scope(m_inDialog);
  CSmsComposeDialog compose(this, m_context, SelectedSource());
  if (compose.exec() != QDialog::Accepted) {
    return;
  }
  (void)SendSmsTo(compose.Recipients(), compose.Text());
}

// Splits the recipients, sends to all of them in one module call and shows the outcome. The same
// code is returned, so a caller needs no look at the status line.
DWORD CHostMainWindow::SendSmsTo(const std::u16string& recipients, const std::u16string& text) {
  const std::vector<SSmsRecipient> split = SplitSmsRecipients(recipients);
  // With nobody to send to, the module is not called at all.
  if (split.empty()) {
    ShowResult("send SMS", ERROR_INVALID_PARAMETER, "no recipient");
    return ERROR_INVALID_PARAMETER;
  }
  // Each entry as written: the module takes the number from it and names a wrong one.
  std::vector<const WCHAR*> numbers;
  QStringList sentTo;
  // The loop must go by reference: the stored pointers lead into the strings of `split`, which has
  // to stay unchanged until SendSMSW has returned. A copied element would leave them dangling.
  for (const SSmsRecipient& recipient : split) {
    numbers.push_back(recipient.entry.c_str());
    // The status names the number found, or the entry as typed when it has none.
    sentTo << QString::fromStdU16String(recipient.number.empty() ? recipient.entry : recipient.number);
  }
  SHELLSMSINFOW info{};
  info.cbSize = sizeof info;
  info.dwFlags = SHELLSMS_CONCATENATE;
  info.dwRepeat = 1;
  info.ppNumbers = numbers.data();
  info.dwNumberCount = static_cast<DWORD>(numbers.size());
  info.pszText = text.c_str();
  info.hwndOwner = m_context.mainWindow;
  info.dwFirstOctet = 0x01;
  info.dwSourceId = SelectedSource();
  const DWORD result = m_context.module.SendSMSW(&info);
  ShowResult("send SMS", result, "to " + sentTo.join(", "));
  return result;
}

void CHostMainWindow::PickContacts() {
  const CDialogScope scope(m_inDialog);
  std::vector<WCHAR> buffer(4096, 0);
  SHELLPHONEBOOKBROWSEINFO info{};
  info.cbSize = sizeof info;
  info.dwFlags = SHELLPB_NUMBERS;
  info.hwndOwner = m_context.mainWindow;
  info.pBuffer = buffer.data();
  info.cchBuffer = static_cast<DWORD>(buffer.size());
  info.dwSourceId = SelectedSource();
  const DWORD result = m_context.module.PhonebookBrowseW(&info);
  QStringList picked;
  // The buffer is read only after success; otherwise the status shows the result without a detail.
  if (result == 0) {
    for (std::size_t at = 0; at < buffer.size() && buffer[at] != 0;) {
      const std::u16string text(buffer.data() + at);
      picked << QString::fromStdU16String(text);
      at += text.size() + 1;
    }
  }
  ShowResult("contacts", result, picked.join("; "));
}

void CHostMainWindow::BrowseFolders() {
  const CDialogScope scope(m_inDialog);
  std::vector<WCHAR> path(260, 0);
  // The values are given by position, so they must follow the member order of the structure.
  SHELLBROWSEFOLDERINFOW info{sizeof info, SHELLBFF_PCSHELL | SHELLBFF_PHONES | SHELLBFF_FILES, 0,
                              m_context.mainWindow, 0, path.data(), static_cast<DWORD>(path.size())};
  const DWORD result = m_context.module.BrowseForFolderW(&info);
  ShowResult("browse", result, result == 0 ? QString::fromStdU16String(std::u16string(path.data())) : QString());
}

// Works in three steps: pick a file in the module's browser, turn its PC path into a source handle
// and a path on the phone, then have the module open it. An error in the first two ends the
// action.
void CHostMainWindow::OpenFile() {
  const CDialogScope scope(m_inDialog);
  // The module's own browser shows the phone's files as the user knows them; what it hands
  // back is the file's place on the PC, which the device library turns into the phone's path.
  std::vector<WCHAR> path(1024, 0);
  SHELLBROWSEFOLDERINFOW info{sizeof info, SHELLBFF_PHONES | SHELLBFF_FILES, 0, m_context.mainWindow, 0, path.data(),
                              static_cast<DWORD>(path.size())};
  const DWORD browsed = m_context.module.BrowseForFolderW(&info);
  if (browsed != 0) {
    // A cancelled browse leaves the previous status standing.
    if (browsed != VOR_E_CANCELLED) ShowResult("open", browsed);
    return;
  }
  // Forces an end into the buffer, so the strings built from it below cannot run past it.
  path.back() = 0;
  std::vector<WCHAR> devicePath(1024, 0);
  HSOURCE handle = 0;
  if (const DWORD code = fsPath2VOPathW(path.data(), &handle, devicePath.data(),
                                        static_cast<DWORD>(devicePath.size()), 0);
      code != 0) {
    ShowResult("open", code, QString::fromStdU16String(std::u16string(path.data())));
    return;
  }
  COpenedSource source;
  source.Adopt(handle);
  devicePath.back() = 0;
  // The translation can succeed without naming a source; a zero handle then means that the chosen
  // file is not on a phone.
  if (source.Get() == 0) {
    ShowResult("open", ERROR_INVALID_PARAMETER, "choose a file on a phone");
    return;
  }
  const std::u16string file(devicePath.data());
  ShowResult("open", m_context.module.ExecuteW(source.Get(), m_context.mainWindow, u"open", file.c_str(), nullptr, nullptr),
             QString::fromStdU16String(std::u16string(path.data())));
}

void CHostMainWindow::InstallApplication() {
  const CDialogScope scope(m_inDialog);
  const QString file = QFileDialog::getOpenFileName(this, "Install an application", {},
                                                    "Applications (*.jad *.jar *.apk);;All files (*)");
  // An empty name means the file dialog was cancelled; the status stays as it was.
  if (file.isEmpty()) {
    return;
  }
  COpenedSource source;
  // Opened only after the file was chosen, so no source is held open while the file dialog waits.
  if (const DWORD code = source.Open(SelectedSource()); code != 0) {
    ShowResult("install", code);
    return;
  }
  // The structure below stores only a pointer into this string, so it must live until InstallAppW
  // has returned.
  const std::u16string path = file.toStdU16String();
  SHELLINSTALLINFOW info{path.c_str(), 0, 0, 0, 0};
  ShowResult("install", m_context.module.InstallAppW(source.Get(), &info, m_context.mainWindow), file);
}

int RunHostMainWindow(CHostContext& context) {
  const DWORD started = context.module.InitLibrary();
  // Nothing was started, so this path returns without FreeLibrary.
  if (started != 0) {
    context.err << "shellInitLibrary: " << DescribeResult(started) << "\n";
    return kExitFailed;
  }
  int status = kExitSuccess;
  {
    // The inner block destroys the window, with its call watch, before the library is freed below.
    CClosingWindow window(context);
    window.module = &context.module;
    // A missing handle is reported but does not end the program; the window then runs with the
    // context's owner handle as it was.
    if (const DWORD code = window.Register(); code != 0) {
      context.err << "vorshell: the main window has no handle: " << DescribeResult(code) << "\n";
    }
    window.resize(720, 360);
    window.show();
    status = QApplication::exec();
    // Both published copies of the handle are cleared while the window still exists, so neither
    // outlives it.
    g_App.SetMainWindow(0);
    context.mainWindow = 0;
  }
  const DWORD stopped = context.module.FreeLibrary();
  // A failure to stop is only printed; the exit status remains that of the event loop.
  if (stopped != 0) {
    context.err << "shellFreeLibrary: " << DescribeResult(stopped) << "\n";
  }
  return status;
}
