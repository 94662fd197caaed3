// vorshell sms: sends one text to one or more numbers through a phone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/DefaultSource.h"
#include "suite/host/PhoneLinks.h"
#include "suite/host/SmsRecipients.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/SmsRecord.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

// A --to may name several recipients the way the Send SMS window takes them ("111; 222"):
// each becomes an entry of its own, so no two numbers are run together into one. A value
// that holds no recipient at all is passed on as it is, for the send dialog to refuse by name.
std::vector<std::string> RecipientEntries(const std::vector<std::string>& values) {
  std::vector<std::string> entries;
  for (const std::string& value : values) {
    const std::vector<SSmsRecipient> recipients = SplitSmsRecipients(FromUtf8(value));
    if (recipients.empty()) {
      entries.push_back(value);
      continue;
    }
    for (const SSmsRecipient& recipient : recipients) {
      entries.push_back(ToUtf8(recipient.entry));
    }
  }
  return entries;
}

// SMS-SUBMIT without and with a relative validity period (one byte).
constexpr DWORD kSubmitFirstOctet = 0x01;
constexpr DWORD kSubmitWithValidityFirstOctet = 0x11;
// Bits 3-4 of the first octet: the validity-period format.
constexpr DWORD kValidityFormatMask = 0x18;
constexpr DWORD kValidityRelative = 0x10;
constexpr DWORD kValidityEnhanced = 0x08;
constexpr DWORD kValidityAbsolute = 0x18;
// The submit record keeps an absolute validity period in eight bytes: the seven of the time
// stamp and one that is not used.
constexpr std::size_t kAbsoluteStoredBytes = 8;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes) {
  if (text.empty() || text.size() % 2 != 0) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes.push_back(static_cast<BYTE>(high << 4 | low));
  }
  return true;
}

std::string HexByte(DWORD value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
  return text;
}

// The module copies as many validity bytes as the first octet's format names from the
// block's pointer, so fewer bytes than that would be read past their end, and more would be
// dropped without a word. The count the user gives must be the format's.
bool CheckValidity(DWORD firstOctet, std::vector<BYTE>& validity, std::string* error) {
  const DWORD format = firstOctet & kValidityFormatMask;
  if (validity.empty()) {
    return true;
  }
  std::size_t wanted = 0;
  const char* name = "";
  switch (format) {
    case kValidityRelative:
      wanted = 1;
      name = "a relative";
      break;
    case kValidityEnhanced:
      wanted = 7;
      name = "an enhanced";
      break;
    case kValidityAbsolute:
      wanted = 7;
      name = "an absolute";
      break;
    default:
      *error = "--first-octet " + HexByte(firstOctet) +
               " names no validity-period format (bits 0x18), so --validity would not be sent";
      return false;
  }
  if (validity.size() != wanted) {
    *error = "--first-octet " + HexByte(firstOctet) + " asks for " + name + " validity period of " +
             std::to_string(wanted) + (wanted == 1 ? " byte" : " bytes") + ", --validity has " +
             std::to_string(validity.size());
    return false;
  }
  if (format == kValidityAbsolute) {
    validity.resize(kAbsoluteStoredBytes, 0);
  }
  return true;
}

template <typename Char, typename Texts>
DWORD Send(CHostContext& context, DWORD (*sendSms)(SHELLSMSINFO_T<Char>*), const SHELLSMSINFO_T<Char>& scalars,
           const Texts& numbers, const Texts& text, const Texts* serviceCentre) {
  std::vector<const Char*> numberPointers;
  for (const auto& number : numbers) {
    numberPointers.push_back(number.c_str());
  }
  SHELLSMSINFO_T<Char> info = scalars;
  info.ppNumbers = numberPointers.data();
  info.dwNumberCount = static_cast<DWORD>(numberPointers.size());
  info.pszText = text.front().c_str();
  info.pszServiceCentre = serviceCentre != nullptr ? serviceCentre->front().c_str() : nullptr;
  return sendSms(&info);
}

// Yes sends, anything else does not; No is the default, so a box nobody answers sends nothing.
bool ConfirmLinkMessage(const std::vector<std::string>& numbers, const std::string& text) {
  std::string recipients;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    recipients += (i == 0 ? "" : (i + 1 == numbers.size() ? " and " : ", ")) + numbers[i];
  }
  const std::u16string question =
      FromUtf8("Send this text message to " + recipients + "?\n\n" + text);
  return MessageBoxW(0, question.c_str(), u"vorShell", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The digits of a number, to match a report's number with what --to said.
std::string Digits(const std::u16string& number) {
  std::string digits;
  for (char16_t unit : number) {
    if (unit >= u'0' && unit <= u'9') {
      digits.push_back(static_cast<char>(unit));
    }
  }
  return digits;
}

std::string DeliveryState(BYTE status) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", status);
  if (status < 0x20) {
    return std::string("delivered (status ") + code + ")";
  }
  if (status < 0x40) {
    return std::string("not delivered yet, the network keeps trying (status ") + code + ")";
  }
  return std::string("not delivered (status ") + code + ")";
}

// The number of records in the source's sent items (0 when it has none).
DWORD SentItemCount(HSOURCE source) {
  DWORD count = 0;
  DWORD size = sizeof count;
  if (vorSelectClass(source, CAPABILITY_SMS, SRCCLASS_SENTITEMS) != 0 ||
      vorGetParameter(source, CAPABILITY_SMS, SRCPARAM_STREAMCOUNT, &count, &size) != 0) {
    return 0;
  }
  return count;
}

// Waits up to `seconds` for a delivery report of every number among the sent items from
// `first` on, printing each as it comes. True when every number got one.
bool WaitForReports(CHostContext& context, DWORD sourceId, DWORD first, const std::vector<std::string>& numbers,
                    DWORD seconds) {
  HSOURCE source = 0;
  if (const DWORD code = vorOpenSource(&source, sourceId)) {
    context.err << "Unable to wait for delivery reports: " << DescribeResult(code) << "\n";
    return false;
  }
  std::vector<std::string> waiting;
  for (const std::string& number : numbers) {
    waiting.push_back(Digits(FromUtf8(number)));
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!waiting.empty()) {
    const DWORD count = SentItemCount(source);
    for (DWORD stream = first; stream < count; ++stream) {
      DWORD size = 0;
      if (vorReadStream(source, CAPABILITY_SMS, stream, 0, 0, nullptr, &size) != 0) {
        continue;
      }
      std::vector<BYTE> bytes(size);
      SSmsRecord record;
      if (vorReadStream(source, CAPABILITY_SMS, stream, 0, 0, bytes.data(), &size) != 0 ||
          DecodeSmsRecord(bytes, &record) != 0 || record.type != kSmsTypeStatusReport) {
        continue;
      }
      const auto found = std::find(waiting.begin(), waiting.end(), Digits(record.number));
      if (found != waiting.end()) {
        context.out << "delivery report: " << ToUtf8(record.number) << " " << DeliveryState(record.status) << "\n";
        waiting.erase(found);
      }
    }
    if (waiting.empty() || std::chrono::steady_clock::now() >= end) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  (void)vorCloseSource(source);
  if (!waiting.empty()) {
    context.out << "no delivery report within " << seconds << " seconds for " << waiting.size() << " number(s)\n";
  }
  return waiting.empty();
}

}  // namespace

int RunSmsCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("sms");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"to", "text", "source", "repeat", "service-centre", "first-octet", "validity", "wait-report"},
                  {"concatenate", "flash", "centered", "narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  std::vector<std::string> numbers = RecipientEntries(line.Values("to"));
  std::optional<std::string> text = line.Value("text");
  const bool fromLink = !line.Words().empty();
  if (fromLink) {
    const std::string& word = line.Words().front();
    const char* linkCommand = PhoneLinkCommand(word);
    if (line.Words().size() > 1 || linkCommand == nullptr || std::string(linkCommand) != "sms") {
      return UsageError(context, command, "unexpected word \"" + PrintableLinkText(line.Words().back()) + "\"");
    }
    CSmsLink link;
    if (!ParseSmsLink(word, link, &error)) {
      return UsageError(context, command, "malformed link: " + error);
    }
    numbers.insert(numbers.begin(), link.recipients.begin(), link.recipients.end());
    // An empty body leaves the text to --text, as a link without one does.
    if (!link.body.empty()) {
      if (text) {
        return UsageError(context, command, "the link carries a text already; --text would replace it");
      }
      text = link.body;
    }
    if (numbers.empty()) {
      return UsageError(context, command, "the link names no recipient: add --to NUMBER");
    }
    if (!text) {
      return UsageError(context, command, "the link carries no text to send: add --text TEXT");
    }
  }
  if (numbers.empty() || !text) {
    return UsageError(context, command, "needs at least one --to and a --text");
  }
  DWORD source = 0;
  DWORD repeat = 1;
  DWORD waitReport = 0;
  std::vector<BYTE> validity;
  if (!line.Number("source", 0, source, &error) || !line.Number("repeat", 1, repeat, &error) ||
      !line.Number("wait-report", 0, waitReport, &error)) {
    return UsageError(context, command, error);
  }
  if (const auto hex = line.Value("validity"); hex && !ParseHexBytes(*hex, validity)) {
    return UsageError(context, command, "--validity needs bytes in hex, two digits each (like A7), not \"" + *hex + "\"");
  }
  DWORD firstOctet = 0;
  if (!line.Number("first-octet", validity.empty() ? kSubmitFirstOctet : kSubmitWithValidityFirstOctet, firstOctet,
                   &error)) {
    return UsageError(context, command, error);
  }
  if (firstOctet > 0xFF) {
    return UsageError(context, command, "--first-octet is one byte (0 to 255, 0x00 to 0xFF), not " +
                                            line.Value("first-octet").value_or(""));
  }
  if (!CheckValidity(firstOctet, validity, &error)) {
    return UsageError(context, command, error);
  }
  DWORD flags = 0;
  if (line.Has("centered")) {
    flags |= SHELLSMS_CENTERED;
  }
  if (line.Has("concatenate")) {
    flags |= SHELLSMS_CONCATENATE;
  }
  const std::optional<std::string> serviceCentre = line.Value("service-centre");
  // The narrow texts are made before the module starts, so a text the locale cannot hold
  // stops the command before anything is sent.
  std::vector<std::string> narrowNumbers;
  std::vector<std::string> narrowText(1);
  std::vector<std::string> narrowCentre(1);
  if (line.Has("narrow")) {
    for (const std::string& number : numbers) {
      if (!ToNarrow("--to", number, narrowNumbers.emplace_back(), &error)) {
        return UsageError(context, command, error);
      }
    }
    if (!ToNarrow("--text", *text, narrowText.front(), &error) ||
        !ToNarrow("--service-centre", serviceCentre.value_or(""), narrowCentre.front(), &error)) {
      return UsageError(context, command, error);
    }
  }

  // The send dialog does no composing: it sends at once. A link comes from a web page or a
  // message, not from the user, so what it would send is shown and sent only on a Yes.
  if (fromLink && !ConfirmLinkMessage(numbers, *text)) {
    PrintResult(context, VOR_E_CANCELLED);
    return kExitFailed;
  }

  return WithPhones(context, command, [&] {
    // Without --source the text goes through the first phone that can send messages.
    const DWORD sourceId = line.Has("source") ? source : FirstSourceWithCapability(CAPABILITY_SMS);
    auto fill = [&](auto& info) {
      info.cbSize = sizeof info;
      info.dwFlags = flags;
      info.dwRepeat = repeat;
      info.hwndOwner = context.mainWindow;
      info.dwFirstOctet = firstOctet;
      info.pValidityPeriod = validity.empty() ? nullptr : validity.data();
      info.dwFlash = line.Has("flash") ? 1 : 0;
      info.dwSourceId = sourceId;
    };
    DWORD sentBefore = 0;
    if (line.Has("wait-report")) {
      // Reports are asked for with the first octet's status-report request bit.
      firstOctet |= kSmsReportRequest;
      HSOURCE opened = 0;
      if (vorOpenSource(&opened, sourceId) == 0) {
        sentBefore = SentItemCount(opened);
        (void)vorCloseSource(opened);
      }
    }
    DWORD result = 0;
    if (line.Has("narrow")) {
      SHELLSMSINFOA scalars{};
      fill(scalars);
      result = Send(context, context.module.SendSMSA, scalars, narrowNumbers, narrowText,
                    serviceCentre ? &narrowCentre : nullptr);
    } else {
      SHELLSMSINFOW scalars{};
      fill(scalars);
      std::vector<std::u16string> wideNumbers;
      for (const std::string& number : numbers) {
        wideNumbers.push_back(FromUtf8(number));
      }
      const std::vector<std::u16string> wideText{FromUtf8(*text)};
      const std::vector<std::u16string> wideCentre{FromUtf8(serviceCentre.value_or(""))};
      result = Send(context, context.module.SendSMSW, scalars, wideNumbers, wideText,
                    serviceCentre ? &wideCentre : nullptr);
    }
    PrintResult(context, result);
    if (result == 0 && line.Has("wait-report") &&
        !WaitForReports(context, sourceId, sentBefore, numbers, waitReport)) {
      return static_cast<DWORD>(WAIT_TIMEOUT_CODE);
    }
    return result;
  });
}
