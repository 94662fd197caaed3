// vorshell sms: sends one text to one or more numbers through a phone.
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/DefaultSource.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/VorIds.h"

namespace {

// SMS-SUBMIT without and with a relative validity period (one byte).
constexpr DWORD kSubmitFirstOctet = 0x01;
constexpr DWORD kSubmitWithValidityFirstOctet = 0x11;

bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes) {
  if (text.size() % 2 != 0) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); i += 2) {
    DWORD value = 0;
    if (!ParseNumber("0x" + text.substr(i, 2), value)) {
      return false;
    }
    bytes.push_back(static_cast<BYTE>(value));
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

}  // namespace

int RunSmsCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("sms");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"to", "text", "source", "repeat", "service-centre", "first-octet", "validity"},
                  {"concatenate", "flash", "centered", "narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  const std::vector<std::string> numbers = line.Values("to");
  const std::optional<std::string> text = line.Value("text");
  if (numbers.empty() || !text) {
    return UsageError(context, command, "needs at least one --to and a --text");
  }
  DWORD source = 0;
  DWORD repeat = 1;
  std::vector<BYTE> validity;
  if (!line.Number("source", 0, source, &error) || !line.Number("repeat", 1, repeat, &error)) {
    return UsageError(context, command, error);
  }
  if (const auto hex = line.Value("validity"); hex && !ParseHexBytes(*hex, validity)) {
    return UsageError(context, command, "--validity needs hex bytes, e.g. A7");
  }
  DWORD firstOctet = 0;
  if (!line.Number("first-octet", validity.empty() ? kSubmitFirstOctet : kSubmitWithValidityFirstOctet, firstOctet,
                   &error)) {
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

  return WithStartedModule(context, [&] {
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
    return result;
  });
}
