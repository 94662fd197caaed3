/*
 * Expands a table of type ranges into the list of known types and builds two prototype maps from
 * it, one for addresses and one for the rest. Each list or map is a function-local static, made on
 * the first call and returned by reference from then on. The first request for a map also builds
 * the type list, because BuildPrototypes walks it.
 */
#include "src/contacts/DefaultPrototypes.h"

#include <initializer_list>
#include <utility>

#include "src/contacts/EntryPartFactory.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

struct TypeRange {
  WORD first;
  WORD last;
};

// The ranges do not overlap, so each type is listed once. Both ends count: 0x0101 to 0x0109 gives
// nine types.
std::vector<WORD> BuildKnownTypes() {
  // Ranges and single types (first == last), in the order phones list them.
  static constexpr TypeRange kRanges[] = {
      // numbers
      {0x0101, 0x0109}, {0x0114, 0x0118}, {0x011E, 0x0122}, {0x0128, 0x012A}, {0x0132, 0x0134}, {0x013C, 0x013F},
      // texts
      {0x0201, 0x020A}, {0x0210, 0x0211}, {0x0214, 0x021C}, {0x0227, 0x0235}, {0x0250, 0x0252}, {0x0223, 0x0223},
      {0x021F, 0x021F}, {0x0220, 0x0220}, {0x021E, 0x021E}, {0x0221, 0x0221}, {0x0222, 0x0222}, {0x0224, 0x0224},
      {0x0226, 0x0226}, {0x0264, 0x0264},
      // dates (extended), then date and time
      {0x0401, 0x0402}, {0x0301, 0x0301},
      // addresses, picture, audio, account, extra
      {0x0501, 0x0504}, {0x0601, 0x0601}, {0x0701, 0x0703}, {0x0801, 0x0801}, {0xFE05, 0xFE05},
      // hints
      {0xFFFF, 0xFFFF}, {0xFF01, 0xFF05},
  };
  std::vector<WORD> types;
  for (const TypeRange& range : kRanges) {
    // The counter is wider than WORD on purpose: the range ending at 0xFFFF would never finish
    // with a 16-bit counter, which wraps to 0.
    for (unsigned type = range.first; type <= range.last; ++type) {
      types.push_back(static_cast<WORD>(type));
    }
  }
  return types;
}

// Prototypes of the known types for which `wanted` holds.
template <typename Wanted>
std::shared_ptr<const CContactDescription::CPrototypeMap> BuildPrototypes(Wanted wanted) {
  CContactDescription::CPrototypeMap prototypes;
  for (const WORD type : GetKnownTypes()) {
    if (!wanted(PbnFormat(type))) {
      continue;
    }
    // A type whose format no part holds yields null and is left out of the map.
    if (auto part = MakeEntryPart(type)) {
      prototypes.emplace(type, std::move(part));
    }
  }
  return std::make_shared<const CContactDescription::CPrototypeMap>(std::move(prototypes));
}

}  // namespace

const std::vector<WORD>& GetKnownTypes() {
  static const std::vector<WORD> types = BuildKnownTypes();
  return types;
}

const std::shared_ptr<const CContactDescription::CPrototypeMap>& GetDefaultPrototypes() {
  // This filter and the one for addresses are exact opposites, so no type is in both maps.
  static const auto prototypes = BuildPrototypes([](WORD format) { return format != PBN_FORMAT_ADDRESS; });
  return prototypes;
}

const std::shared_ptr<const CContactDescription::CPrototypeMap>& GetDefaultAddressPrototypes() {
  static const auto prototypes = BuildPrototypes([](WORD format) { return format == PBN_FORMAT_ADDRESS; });
  return prototypes;
}

}  // namespace newapi
