#include "src/dialogs/CSendSMS.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/win/LastError.h"
#include "src/core/Log.h"
#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "src/device/CParamVorSource.h"
#include "src/device/CVorDataSource.h"
#include "src/device/ComVorStream.h"
#include "src/messages/CRawSMS.h"
#include "src/messages/GsmAlphabet.h"
#include "src/messages/SmsNumber.h"
#include "src/messages/SmsTextSplit.h"
#include "suite/resources/Resources.h"
#include "suite/support/Support.h"
#include "suite/uibase/CColorDlgBase.h"

namespace {

// The status string takes two counts ("%u"). It comes from the host's resource module, so it
// is filled without a variable argument list: a string with other conversions than the caller
// passes can never read past the arguments. "%%" gives "%"; every other sequence stays.
std::u16string FormatCounts(std::u16string_view format, std::initializer_list<DWORD> counts) {
  std::u16string text;
  const DWORD* next = counts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u'%') {
        text += u'%';
        ++i;
        continue;
      }
      if (format[i + 1] == u'u') {
        const DWORD value = next != counts.end() ? *next++ : 0;
        for (const char c : std::to_string(value)) {
          text += static_cast<char16_t>(c);
        }
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

// The progress bar counts in int.
int ClampToInt(std::uint64_t value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

constexpr UINT IDS_SMS_ERROR_CAPTION = 540;
constexpr UINT IDS_NO_NUMBER = 541;
constexpr UINT kErrorBoxType = 0x80000010;

std::u16string LoadText(UINT id) { return vorLoadString(GetModuleResourceHandle(), id); }

bool IsGsmText(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return GsmSeptetCost(unit) != 0; });
}

}  // namespace

// What the worker sends of the text in every repetition to every number.
struct CSendSMS::SPreparedText {
  bool concatenate = false;
  // With concatenation: the plan, analysed again for every repetition (a fresh reference).
  CSmsSplitPlan plan;
  // Without: the parts and their coding.
  std::vector<SmsTextPart> parts;
  BYTE dataCodingScheme = CSmsSplitPlan::kDcsGsm;

  std::size_t PartCount() const { return concatenate ? plan.GetParts().size() : parts.size(); }
};

CSendSMS::CSendSMS(const SHELLSMSINFOW& info, HWND parent)
    : CBaseDlg((info.dwFlags & SHELLSMS_CENTERED) != 0 ? kCenteredTemplateId : kTemplateId, parent, "sendsms"),
      CVOThread(u"vorShell.dll", u"CSendSMS"),
      m_info(info) {}

CSendSMS::~CSendSMS() {
  // The worker reads the block; it must be collected before the block may go.
  m_quit.store(true);
  Stop();
}

void CSendSMS::DoDataExchange(CDataExchange* exchange) {
  CBaseDlg::DoDataExchange(exchange);
  DDX_Control(exchange, kPictureControlId, m_picture);
  DDX_Control(exchange, kLinkControlId, m_link);
}

std::u16string CSendSMS::PicturePath() const {
  std::u16string path;
  if (const LPCWSTR folder = basGetProgramPath(); folder != nullptr) {
    path = folder;
  }
  if (path.empty() || path.back() != u'/') {
    path += u'/';
  }
  return path + u"SendSMS.gif";
}

void CSendSMS::CentreOnScreen() {
  // CenterWindow would centre on the owner; this form belongs in the middle of the screen.
  QWidget* widget = vorWidgetFromHandle(GetSafeHwnd());
  if (widget == nullptr) {
    return;
  }
  const QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize size = widget->frameGeometry().size();
  widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

BOOL CSendSMS::OnInitDialog() {
  CBaseDlg::OnInitDialog();
  m_window = GetSafeHwnd();
  m_progress = GetDlgItem(kProgressControlId);
  m_status = GetDlgItem(kStatusControlId);
  m_statusFormat = vorLoadString(GetModuleResourceHandle(), kStatusStringId);

  // A missing picture only leaves the area empty; the messages go all the same.
  if (m_picture.Load(PicturePath().c_str())) {
    m_picture.Draw();
  }
  m_picture.SetBkColor(CColorDlgBase::GetCtlBkColor());
  if ((m_info.dwFlags & SHELLSMS_CENTERED) != 0) {
    CentreOnScreen();
  }

  // Every recipient is checked before the first message goes: a batch that stops half-way
  // at a bad entry would leave the user not knowing who got the text.
  if (const std::optional<DWORD> bad = FindRecipientWithoutNumber(); bad) {
    const std::u16string entry(m_info.ppNumbers[*bad]);
    ErrorLog("Recipient %u has no phone number", *bad + 1);
    const std::u16string text = FormatTextMessage(LoadText(IDS_NO_NUMBER), {entry});
    (void)vorMessageBoxW(m_window, text.c_str(), LoadText(IDS_SMS_ERROR_CAPTION).c_str(), kErrorBoxType, nullptr);
    OnExit(ERROR_INVALID_PARAMETER);
    return TRUE;
  }
  if (const DWORD code = Start(); code != 0) {
    OnExit(code);
  }
  return TRUE;
}

std::optional<DWORD> CSendSMS::FindRecipientWithoutNumber() const {
  for (DWORD entry = 0; entry < m_info.dwNumberCount; ++entry) {
    const WCHAR* text = m_info.ppNumbers != nullptr ? m_info.ppNumbers[entry] : nullptr;
    const std::u16string number = SmsNumberFromEntry(text != nullptr ? text : u"");
    // "*#" dials a service; a message needs somebody's number.
    if (std::none_of(number.begin(), number.end(), [](char16_t unit) { return unit >= u'0' && unit <= u'9'; })) {
      return entry;
    }
  }
  return std::nullopt;
}

void CSendSMS::OnCancel() {
  m_quit.store(true);
  EnableItem(IDCANCEL, FALSE);
}

LRESULT CSendSMS::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SENDSMS_DONE) {
    m_result = static_cast<DWORD>(wParam);
    // The worker has posted its last word and is ending; this only collects it.
    Stop();
    EndDialog(IDOK);
    return 0;
  }
  if (message == WM_DESTROY && HasThread()) {
    // The window goes while the worker still sends (its owner went away): nobody waits for
    // the rest, so let the worker end after the current number instead of sending it all.
    m_quit.store(true);
    Stop();
  }
  return CBaseDlg::WindowProc(message, wParam, lParam);
}

void CSendSMS::OnExit(DWORD result) {
  if (!PostMessageW(m_window, WM_SENDSMS_DONE, result, 0)) {
    ErrorLog("Unable to notify send SMS dialog, error 0x%08X", GetLastError());
  }
}

void CSendSMS::SetProgressTotal(DWORD total) {
  if (m_progress != 0) {
    // The 32-bit range: the 16-bit one would wrap a batch of more than 65535 messages.
    SendMessageW(m_progress, PBM_SETRANGE32, 0, ClampToInt(total));
    SendMessageW(m_progress, PBM_SETPOS, 0, 0);
  }
}

void CSendSMS::ReportProgress(DWORD sent, DWORD total) {
  if (m_progress != 0) {
    SendMessageW(m_progress, PBM_SETPOS, static_cast<WPARAM>(ClampToInt(sent)), 0);
  }
  if (m_status != 0) {
    const std::u16string status = FormatCounts(m_statusFormat, {sent, total});
    SetWindowTextW(m_status, status.c_str());
  }
}

DWORD CSendSMS::Run() {
  CVorDataSource source;
  DWORD result = source.Open(m_info.dwSourceId);
  if (result == 0) {
    result = Send(source.GetHandle());
  }
  // Closed before the dialog hears of the end, so the phone is free once the export returns.
  source.Close();
  return result;
}

DWORD CSendSMS::ReadMessageLength(HSOURCE source, std::u16string_view text, DWORD& messageLength) const {
  CParamVorSource outbox;
  if (const DWORD code = outbox.Open(source, CAPABILITY_SMS, SRCCLASS_SMSOUTBOX); code != 0) {
    return code;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  if (outbox.GetParameter(SRCPARAM_SPLITSMS, &value, &size) == 0 && value == kPhoneSplitsText) {
    messageLength = static_cast<DWORD>(std::min<std::size_t>(text.size(), 0xFFFFFFFFu));
    return 0;
  }
  value = 0;
  size = sizeof value;
  const DWORD code = outbox.GetParameter(SRCPARAM_MESSAGELENGTH, &value, &size);
  if (code == VOR_E_UNSUPPORTED_PARAM) {
    messageLength = kDefaultMessageLength;
    return 0;
  }
  if (code != 0) {
    ErrorLog("Cannot obtain length of message, error 0x%08X", code);
    return code;
  }
  messageLength = value;
  return 0;
}

DWORD CSendSMS::PrepareText(std::u16string_view text, DWORD messageLength, SPreparedText& prepared) const {
  prepared.concatenate = (m_info.dwFlags & SHELLSMS_CONCATENATE) != 0;
  if (text.empty()) {
    // Nothing to send, whatever the phone's message length (a phone that takes the whole
    // text at once reports 0 for it).
    prepared.concatenate = false;
    prepared.parts.clear();
    return 0;
  }
  if (prepared.concatenate) {
    // 87 for a text of more than 255 parts (logged by the plan): the concatenation element
    // cannot count them, and sending the first 255 would deliver a cut message.
    return prepared.plan.Analyse(text);
  }
  prepared.dataCodingScheme = IsGsmText(text) ? CSmsSplitPlan::kDcsGsm : CSmsSplitPlan::kDcsUcs2;
  // 87 for a message length of 0 (logged): no part could ever hold a character.
  return SplitSmsTextByLength(text, messageLength, prepared.parts);
}

DWORD CSendSMS::Send(HSOURCE source) {
  if (m_info.ppNumbers == nullptr || m_info.pszText == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  const std::u16string_view text(m_info.pszText);
  DWORD messageLength = 0;
  if (const DWORD code = ReadMessageLength(source, text, messageLength); code != 0) {
    return code;
  }
  SPreparedText prepared;
  if (const DWORD code = PrepareText(text, messageLength, prepared); code != 0) {
    return code;
  }

  const std::uint64_t totalCount =
      static_cast<std::uint64_t>(m_info.dwNumberCount) * m_info.dwRepeat * prepared.PartCount();
  const DWORD total = static_cast<DWORD>(std::min<std::uint64_t>(totalCount, 0xFFFFFFFFu));
  SetProgressTotal(total);

  const BYTE flash = static_cast<BYTE>(m_info.dwFlash) != 0 ? kSmsDcsFlash : 0;
  DWORD result = 0;
  DWORD sent = 0;
  for (DWORD repetition = 0; repetition < m_info.dwRepeat; ++repetition) {
    if (prepared.concatenate && repetition > 0) {
      // A fresh reference, shared by every number of this repetition: a receiver must not
      // join the parts of two sendings into one message.
      if (const DWORD code = prepared.plan.Analyse(text); code != 0) {
        result = code;
        break;
      }
    }
    for (DWORD entry = 0; entry < m_info.dwNumberCount; ++entry) {
      if (m_quit.load()) {
        TraceLog("Quiting sending messages");
        break;
      }
      const WCHAR* numberEntry = m_info.ppNumbers[entry];
      const std::u16string number = SmsNumberFromEntry(numberEntry != nullptr ? numberEntry : u"");
      const std::size_t partCount = prepared.PartCount();
      for (std::size_t part = 0; part < partCount; ++part) {
        SmsPartParameters parameters;
        BYTE messageReference = 0;
        if (prepared.concatenate) {
          if (const DWORD code = prepared.plan.GetPartParameters(static_cast<DWORD>(part), parameters); code != 0) {
            return code;
          }
          if (parameters.headerLength != 0) {
            messageReference = static_cast<BYTE>(prepared.plan.GetReference());
          }
        } else {
          parameters.dataCodingScheme = prepared.dataCodingScheme;
          parameters.text = prepared.parts[part];
        }
        parameters.dataCodingScheme |= flash;
        const std::u16string_view partText = text.substr(parameters.text.offset, parameters.text.length);
        if (const DWORD code = WriteRecord(source, number, partText, parameters, messageReference); code != 0) {
          ErrorLog("Unable to send SMS, error 0x%08X", code);
          result = code;
        }
        ++sent;
        ReportProgress(sent, total);
      }
    }
    if (m_quit.load()) {
      result = VOR_E_CANCELLED;
      break;
    }
  }
  return result;
}

DWORD CSendSMS::WriteRecord(HSOURCE source, std::u16string_view number, std::u16string_view partText,
                            const SmsPartParameters& parameters, BYTE messageReference) const {
  CRawSMS record(0);
  record.SetType(SMS_TYPE_SUBMIT);
  record.SetState(kSmsStateToSend);
  const BYTE firstOctet = static_cast<BYTE>(m_info.dwFirstOctet);
  std::span<const BYTE> validity;
  if (m_info.pValidityPeriod != nullptr) {
    validity = std::span<const BYTE>(m_info.pValidityPeriod, CRawSMS::ValidityLength(firstOctet));
  }
  if (const DWORD code = record.SetFirstOctetAndValidity(firstOctet, validity); code != 0) {
    return code;
  }
  record.SetDataCodingScheme(parameters.dataCodingScheme);
  record.SetMessageReference(messageReference);
  if (const DWORD code = record.SetHeader(parameters.header.data(), parameters.headerLength); code != 0) {
    return code;
  }
  const WCHAR* serviceCentre = m_info.pszServiceCentre != nullptr ? m_info.pszServiceCentre : u"";
  if (const DWORD code = record.SetServiceCentre(serviceCentre, kSmsNumberTypeIsdnUnknown); code != 0) {
    return code;
  }
  if (const DWORD code = record.SetNumber(number, kSmsNumberTypeIsdnUnknown); code != 0) {
    return code;
  }
  if (const DWORD code = record.SetText(partText); code != 0) {
    return code;
  }
  const DWORD code = comWriteVorStream(source, CAPABILITY_SMS, record);
  if (code != 0) {
    ErrorLog("comWriteVorStream(sms) failed with 0x%08X error", code);
  }
  record.FreeContent();
  return code;
}
