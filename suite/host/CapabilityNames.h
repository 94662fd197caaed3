// The words users read for what a data source can do: "phonebook, SMS, calls, files, USSD".
//
// Every listing of sources (the main window, `vorshell image list`, `vorshell phones`) names
// capabilities with these words, in this order, so a user compares two listings at a glance
// and never has to look a capability number up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"

class CSource;

// The word for one capability; empty for a capability that has none (it is then shown by its
// number, see below).
std::string_view CapabilityName(DWORD capability);

// The named capabilities `supports` says yes to, in the order phonebook, SMS, calls, files,
// USSD, commands, joined by ", "; "none" when the source has none of them.
std::string CapabilityNames(const std::function<bool(DWORD capability)>& supports);

// The same for a source object, asking its capability test.
std::string CapabilityNames(const CSource& source);
