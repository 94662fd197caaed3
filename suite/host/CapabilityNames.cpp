/*
 * Names capabilities from one table, whose row order is also the order of the listing. A new row
 * therefore shows up in both lookups at once.
 */
#include "suite/host/CapabilityNames.h"

#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorIds.h"

namespace {

struct SNamedCapability {
  DWORD capability;
  std::string_view name;
};

// The order users read a phone's abilities in: data first, then calls and what goes with them.
constexpr SNamedCapability kNamedCapabilities[] = {
    {CAPABILITY_PHONEBOOK, "phonebook"}, {CAPABILITY_SMS, "SMS"},   {CAPABILITY_CALLS, "calls"},
    {CAPABILITY_FILESYSTEM, "files"},    {CAPABILITY_USSD, "USSD"}, {CAPABILITY_COMMANDS, "commands"},
};

}  // namespace

std::string_view CapabilityName(DWORD capability) {
  for (const SNamedCapability& named : kNamedCapabilities) {
    if (named.capability == capability) {
      return named.name;
    }
  }
  return {};
}

// Asks `supports` once per row; yes to phonebook and calls alone gives "phonebook, calls". The
// separator goes before each word but the first, so none trails.
std::string CapabilityNames(const std::function<bool(DWORD capability)>& supports) {
  std::string text;
  for (const SNamedCapability& named : kNamedCapabilities) {
    if (!supports(named.capability)) {
      continue;
    }
    if (!text.empty()) {
      text += ", ";
    }
    text += named.name;
  }
  return text.empty() ? "none" : text;
}

std::string CapabilityNames(const CSource& source) {
  // A test that fails with a code counts as not supported, whatever it left in `supported`.
  return CapabilityNames([&source](DWORD capability) {
    DWORD supported = 0;
    return source.TestCapability(capability, &supported) == 0 && supported != 0;
  });
}
