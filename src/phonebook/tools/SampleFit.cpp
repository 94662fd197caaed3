/*
 * Checks a sample entry, together with the phonebook item built from it, against the limits of a
 * phonebook class and stops at the first thing that does not fit. SampleEntryFits looks at the
 * empty flag, then the label, then walks the entry's fields beside the item's parts. The entry
 * supplies the line numbers for the messages, the item supplies the types and lengths that are
 * measured.
 */
#include "src/phonebook/tools/SampleFit.h"

#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/tools/ItemDump.h"

namespace {

bool Refuse(int line, const std::string& what, std::string* problem) {
  *problem = "line " + std::to_string(line) + ": " + what;
  return false;
}

// The limit is inclusive: with a limit of 20, 20 characters pass and 21 are refused.
bool TextFits(int line, WORD type, std::size_t length, WORD limit, std::string* problem) {
  if (length <= limit) {
    return true;
  }
  return Refuse(line,
                TypeText(type) + " of " + std::to_string(length) + " characters, the class holds " +
                    std::to_string(limit),
                problem);
}

}  // namespace

bool SampleEntryFits(const SSampleEntry& entry, const CPhonebookItem& item, const CPhonebookParameters& parameters,
                     std::string* problem) {
  if (entry.empty) {
    if (!parameters.HasFlag(PBPARAM_EMPTYITEMS)) {
      return Refuse(entry.line, "the class keeps no empty positions", problem);
    }
    return true;
  }
  const DWORD nameLength = parameters.GetNameLength();
  // A name length of 0 in the parameters means no label check is made, not that labels must be
  // empty.
  if (nameLength != 0 && item.GetLabel().size() > nameLength) {
    return Refuse(entry.line,
                  "a label of " + std::to_string(item.GetLabel().size()) + " characters, the class holds " +
                      std::to_string(nameLength),
                  problem);
  }
  // Usage counts are per entry: every entry starts from the class's own.
  CPhonebookFormat format = parameters.GetFormat();
  if (format.IsEmpty()) {
    return true;  // the class says nothing about what it holds
  }
  // Counts parts only. Name fields are looked up in the item by type and do not advance it, so for
  // first, mobile, last, email the mobile field meets part 0 and the email field part 1. This
  // needs the item's parts to stand in the order of the entry's other fields.
  std::size_t partIndex = 0;
  for (const SSampleField& field : entry.fields) {
    if (CRawPhonebookItem::IsNameType(field.type)) {
      const WORD limit = format.GetTypeLimit(field.type);
      if (limit == 0) {
        return Refuse(field.line, "the class holds no " + TypeText(field.type), problem);
      }
      if (!TextFits(field.line, field.type, item.GetNameField(field.type).size(), limit, problem)) {
        return false;
      }
      continue;
    }
    if (partIndex >= item.GetPartCount()) {
      return Refuse(field.line, "the entry made fewer parts than it has fields", problem);
    }
    const CRawItemPart* part = item.GetPart(partIndex++);
    // Asked before reserving, so that a type the class lacks altogether gets a different message
    // from one whose room is used up.
    if (!format.IsTypeSupported(part->GetType())) {
      return Refuse(field.line, "the class holds no " + TypeText(part->GetType()), problem);
    }
    WORD limit = 0;
    // Reserving changes the local format, so the fields before this one count against the room
    // left for it. It also delivers the text limit used below.
    if (!format.ReserveType(part->GetType(), 1, &limit)) {
      return Refuse(field.line, "the class holds no further " + TypeText(part->GetType()) + " in one entry", problem);
    }
    const WORD partFormat = part->GetFormat();
    if (partFormat == PBN_FORMAT_NUMBER || partFormat == PBN_FORMAT_TEXT) {
      const auto* text = dynamic_cast<const CTextPart*>(part);
      if (text != nullptr && !TextFits(field.line, part->GetType(), text->GetText().size(), limit, problem)) {
        return false;
      }
    } else if (partFormat == PBN_FORMAT_ADDRESS) {
      const auto* address = dynamic_cast<const CAddressPart*>(part);
      if (address == nullptr) {
        continue;
      }
      // The address was reserved as one part above; its fields are only measured, each against the
      // limit of its own type, and are reported under the line of the address.
      for (const auto& [type, sub] : address->GetSubParts()) {
        const WORD fieldLimit = format.GetTypeLimit(type);
        if (fieldLimit == 0) {
          return Refuse(field.line, "the class holds no " + TypeText(type) + " in an address", problem);
        }
        if (!TextFits(field.line, type, sub->GetText().size(), fieldLimit, problem)) {
          return false;
        }
      }
    }
  }
  return true;
}
