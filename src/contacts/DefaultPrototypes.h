// The types the default contact description knows, and the two shared prototype maps built
// from them.
#pragma once

#include <memory>
#include <vector>

#include "src/contacts/CContactDescription.h"

namespace newapi {

// The known types, format by format in the order number, text, date (extended), date and
// time, address, picture, audio, account, extra, hint. Types outside the list (the end dates,
// the address field types, ...) have no prototype: contacts make their entries without one.
const std::vector<WORD>& GetKnownTypes();

// A prototype for every known type outside the address format: an empty part of the type's
// kind, without a length limit. Built once, on first use.
const std::shared_ptr<const CContactDescription::CPrototypeMap>& GetDefaultPrototypes();
// An address part with all seven empty fields for every known address type.
const std::shared_ptr<const CContactDescription::CPrototypeMap>& GetDefaultAddressPrototypes();

}  // namespace newapi
