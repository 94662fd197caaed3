#include "suite/host/CHostMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/COpenedSource.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

struct Capability {
  DWORD number;
  const char* name;
};
constexpr Capability kCapabilities[] = {
    {CAPABILITY_PHONEBOOK, "phonebook"}, {CAPABILITY_SMS, "SMS"},       {CAPABILITY_CALLS, "calls"},
    {CAPABILITY_FILESYSTEM, "files"},    {CAPABILITY_USSD, "USSD"},
};

// The row text of one source: its label and what it can do.
QString DescribeSource(DWORD sourceId) {
  COpenedSource handle;
  if (handle.Open(sourceId) != 0) {
    return QString("source %1 (cannot be opened)").arg(sourceId);
  }
  QString text = QString("%1").arg(sourceId);
  if (CSource* source = vorGetSourceObject(handle.Get())) {
    std::u16string label;
    try {
      source->GetLabel(label);
    } catch (const vo::CException&) {
      label = u"?";
    }
    text += "  " + QString::fromStdU16String(label);
    QStringList capabilities;
    for (const Capability& capability : kCapabilities) {
      DWORD supported = 0;
      if (source->TestCapability(capability.number, &supported) == 0 && supported != 0) {
        capabilities << capability.name;
      }
    }
    text += "  [" + capabilities.join(", ") + "]";
  }
  return text;
}

class CClosingWindow : public CHostMainWindow {
public:
  using CHostMainWindow::CHostMainWindow;
  CShellModule* module = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override {
    // The module asks the user when files are still open for editing.
    if (module != nullptr && module->QueryShutdown() == 0) {
      event->ignore();
      return;
    }
    event->accept();
  }
};

}  // namespace

CHostMainWindow::CHostMainWindow(CHostContext& context) : m_context(context) {
  setWindowTitle("vorShell");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Phones:"));
  m_sources = new QListWidget;
  layout->addWidget(m_sources);

  auto* buttons = new QHBoxLayout;
  struct Action {
    const char* text;
    void (CHostMainWindow::*run)();
  };
  const Action actions[] = {
      {"Dial...", &CHostMainWindow::Dial},          {"Send SMS...", &CHostMainWindow::SendSms},
      {"Contacts...", &CHostMainWindow::PickContacts}, {"Browse...", &CHostMainWindow::BrowseFolders},
      {"Open file...", &CHostMainWindow::OpenFile}, {"Install...", &CHostMainWindow::InstallApplication},
  };
  for (const Action& action : actions) {
    auto* button = new QPushButton(action.text);
    const auto run = action.run;
    connect(button, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
    buttons->addWidget(button);
  }
  auto* refresh = new QPushButton("Refresh");
  connect(refresh, &QPushButton::clicked, this, [this] { RefreshSources(); });
  buttons->addWidget(refresh);
  layout->addLayout(buttons);

  m_status = new QLabel;
  m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_status);
  RefreshSources();
}

DWORD CHostMainWindow::Register() {
  if (const DWORD code = m_window.AttachWidget(this); code != 0) {
    return code;
  }
  m_context.mainWindow = m_window.GetSafeHwnd();
  g_App.SetMainWindow(m_context.mainWindow);
  return 0;
}

void CHostMainWindow::RefreshSources() {
  m_sources->clear();
  std::vector<DWORD> ids;
  (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu);  // on failure the list stays empty
  for (DWORD id : ids) {
    auto* item = new QListWidgetItem(DescribeSource(id));
    item->setData(Qt::UserRole, static_cast<uint>(id));
    m_sources->addItem(item);
  }
  if (m_sources->count() > 0) {
    m_sources->setCurrentRow(0);
  }
}

DWORD CHostMainWindow::SelectedSource() const {
  const QListWidgetItem* item = m_sources->currentItem();
  return item != nullptr ? item->data(Qt::UserRole).toUInt() : 0;
}

void CHostMainWindow::ShowResult(const char* action, DWORD code) {
  m_status->setText(QString("%1: %2").arg(action, QString::fromStdString(DescribeResult(code))));
}

void CHostMainWindow::Dial() {
  bool ok = false;
  const QString number = QInputDialog::getText(this, "Dial", "Number:", QLineEdit::Normal, {}, &ok);
  if (!ok) {
    return;
  }
  SHELLDIALINFOW info{};
  info.cbSize = sizeof info;
  info.dwSourceId = SelectedSource();
  info.hwndOwner = m_context.mainWindow;
  const std::u16string text = number.toStdU16String().substr(0, SHELLDIAL_TEXT_LENGTH - 1);
  std::copy(text.begin(), text.end(), info.szNumber);
  ShowResult("dial", m_context.module.DialW(&info));
}

void CHostMainWindow::SendSms() {
  bool ok = false;
  const QString number = QInputDialog::getText(this, "Send SMS", "Number:", QLineEdit::Normal, {}, &ok);
  if (!ok || number.isEmpty()) {
    return;
  }
  const QString text = QInputDialog::getMultiLineText(this, "Send SMS", "Text:", {}, &ok);
  if (!ok) {
    return;
  }
  const std::u16string wideNumber = number.toStdU16String();
  const std::u16string wideText = text.toStdU16String();
  const WCHAR* numbers[] = {wideNumber.c_str()};
  SHELLSMSINFOW info{};
  info.cbSize = sizeof info;
  info.dwFlags = SHELLSMS_CONCATENATE;
  info.dwRepeat = 1;
  info.ppNumbers = numbers;
  info.dwNumberCount = 1;
  info.pszText = wideText.c_str();
  info.hwndOwner = m_context.mainWindow;
  info.dwFirstOctet = 0x01;
  info.dwSourceId = SelectedSource();
  ShowResult("send SMS", m_context.module.SendSMSW(&info));
}

void CHostMainWindow::PickContacts() {
  std::vector<WCHAR> buffer(4096, 0);
  SHELLPHONEBOOKBROWSEINFO info{};
  info.cbSize = sizeof info;
  info.dwFlags = SHELLPB_NUMBERS;
  info.hwndOwner = m_context.mainWindow;
  info.pBuffer = buffer.data();
  info.cchBuffer = static_cast<DWORD>(buffer.size());
  info.dwSourceId = SelectedSource();
  const DWORD result = m_context.module.PhonebookBrowseW(&info);
  ShowResult("contacts", result);
  if (result == 0) {
    QStringList picked;
    for (std::size_t at = 0; at < buffer.size() && buffer[at] != 0;) {
      const std::u16string text(buffer.data() + at);
      picked << QString::fromStdU16String(text);
      at += text.size() + 1;
    }
    m_status->setText(m_status->text() + "\n" + picked.join("; "));
  }
}

void CHostMainWindow::BrowseFolders() {
  std::vector<WCHAR> path(260, 0);
  SHELLBROWSEFOLDERINFOW info{sizeof info, SHELLBFF_PCSHELL | SHELLBFF_PHONES | SHELLBFF_FILES, 0,
                              m_context.mainWindow, 0, path.data(), static_cast<DWORD>(path.size())};
  const DWORD result = m_context.module.BrowseForFolderW(&info);
  ShowResult("browse", result);
  if (result == 0) {
    m_status->setText(m_status->text() + "\n" + QString::fromStdU16String(std::u16string(path.data())));
  }
}

void CHostMainWindow::OpenFile() {
  bool ok = false;
  const QString devicePath =
      QInputDialog::getText(this, "Open a phone's file", "Path on the phone:", QLineEdit::Normal, "\\", &ok);
  if (!ok || devicePath.isEmpty()) {
    return;
  }
  COpenedSource source;
  if (const DWORD code = source.Open(SelectedSource()); code != 0) {
    ShowResult("open", code);
    return;
  }
  const std::u16string file = devicePath.toStdU16String();
  ShowResult("open",
             m_context.module.ExecuteW(source.Get(), m_context.mainWindow, u"open", file.c_str(), nullptr, nullptr));
}

void CHostMainWindow::InstallApplication() {
  const QString file = QFileDialog::getOpenFileName(this, "Install an application");
  if (file.isEmpty()) {
    return;
  }
  COpenedSource source;
  if (const DWORD code = source.Open(SelectedSource()); code != 0) {
    ShowResult("install", code);
    return;
  }
  const std::u16string path = file.toStdU16String();
  SHELLINSTALLINFOW info{path.c_str(), 0, 0, 0, 0};
  ShowResult("install", m_context.module.InstallAppW(source.Get(), &info, m_context.mainWindow));
}

int RunHostMainWindow(CHostContext& context) {
  const DWORD started = context.module.InitLibrary();
  if (started != 0) {
    context.err << "shellInitLibrary: " << DescribeResult(started) << "\n";
    return kExitFailed;
  }
  int status = kExitSuccess;
  {
    CClosingWindow window(context);
    window.module = &context.module;
    if (const DWORD code = window.Register(); code != 0) {
      context.err << "vorshell: the main window has no handle: " << DescribeResult(code) << "\n";
    }
    window.resize(720, 360);
    window.show();
    status = QApplication::exec();
    g_App.SetMainWindow(0);
    context.mainWindow = 0;
  }
  const DWORD stopped = context.module.FreeLibrary();
  if (stopped != 0) {
    context.err << "shellFreeLibrary: " << DescribeResult(stopped) << "\n";
  }
  return status;
}
