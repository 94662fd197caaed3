#include "src/phonebook/ItemParameters.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "platform/win/FileTime.h"
#include "src/core/Log.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/CTypeMapping.h"
#include "src/phonebook/EmailAddress.h"
#include "src/phonebook/IStringResources.h"
#include "src/phonebook/ItemNames.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/TypeFamilies.h"
#include "suite/support/Support.h"

namespace {

// The postal text holds five fields separated by ";", in this order.
constexpr std::array<WORD, 5> kPostalFields = {PBN_TYPE_STREET, PBN_TYPE_ZIP, PBN_TYPE_CITY, PBN_TYPE_STATE,
                                               PBN_TYPE_COUNTRY};
using PostalFields = std::array<std::u16string, 5>;

constexpr std::size_t kDateTextLength = 260;

// Column texts of address parts need no resource strings.
class CNoStrings final : public IStringResources {
public:
  [[nodiscard]] std::u16string LoadString(UINT) const override { return std::u16string(); }
};

int PostalFieldOf(WORD type) {
  for (std::size_t i = 0; i < kPostalFields.size(); ++i) {
    if (kPostalFields[i] == type) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Splits at ";": four fields, and the fifth takes the rest (";" included).
PostalFields SplitPostal(std::u16string_view text) {
  PostalFields fields;
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
    const std::size_t end = text.find(u';', at);
    if (end == std::u16string_view::npos) {
      fields[i].assign(text.substr(at));
      return fields;
    }
    fields[i].assign(text.substr(at, end - at));
    at = end + 1;
  }
  fields.back().assign(text.substr(at));
  return fields;
}

std::u16string JoinPostal(const PostalFields& fields) {
  std::u16string text = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) {
    text += u';';
    text += fields[i];
  }
  return text;
}

// The date of a file-time part in the user's short date and time formats.
std::u16string DateText(const CFileTimePart& part) {
  const std::time_t seconds = FileTimeToTimeT(U64ToFileTime(part.GetFileTime()));
  WCHAR buffer[kDateTextLength];
  const std::size_t length = basTime2StringW(seconds, u"%x %X", buffer, kDateTextLength);
  return std::u16string(buffer, length);
}

// How the item's modified state is marked when parts leave: the item's own flag, so parts
// that stay keep their states.
void MarkItemModified(CPhonebookItem& item) { item.AddFlags(STREAM_FLAG_MODIFIED); }

// Converts one part whose type maps elsewhere. Returns the part that stands in its place
// afterwards (itself, a new part, or null when it was removed), and whether the conversion
// was one this model knows (an unknown one leaves the part as it was).
struct ConversionResult {
  CRawItemPart* remaining = nullptr;
  bool converted = true;
};

class CPartConverter {
public:
  CPartConverter(CPhonebookItem& item, const CPhonebookParameters& parameters, DWORD& flags)
      : m_item(item), m_parameters(parameters), m_flags(flags) {}

  ConversionResult Convert(CRawItemPart& part, WORD target, WORD limit);

private:
  ConversionResult Remove(CRawItemPart& part) {
    (void)m_item.RemovePart(&part);
    MarkItemModified(m_item);
    return {nullptr, true};
  }
  ConversionResult Replace(CRawItemPart& part, std::unique_ptr<CRawItemPart> replacement) {
    CRawItemPart* added = replacement.get();
    // The value shown changed, as for any part set by the user.
    replacement->SetModified(true);
    std::unique_ptr<CRawItemPart> old = m_item.ReplacePart(&part, std::move(replacement));
    if (old) {
      (void)old->Free();
    }
    MarkItemModified(m_item);
    return {added, true};
  }
  ConversionResult Unsupported(const CRawItemPart& part, WORD target) {
    const char* name = GetTypeName(target);
    char hex[8];
    if (name == nullptr) {
      std::snprintf(hex, sizeof hex, "%04X", target);
      name = hex;
    }
    WarningLog("CPhonebookItem::ApplyParameters: unsupported conversion requested: 0x%04X -> %s", part.GetType(), name);
    return {const_cast<CRawItemPart*>(&part), false};
  }

  ConversionResult IntoPostal(CTextPart& part, WORD limit);
  ConversionResult IntoNameField(CTextPart& part, WORD target, WORD limit);
  ConversionResult FieldIntoAddress(CTextPart& part, WORD target);
  ConversionResult PostalIntoAddress(CTextPart& part, WORD target);

  CPhonebookItem& m_item;
  const CPhonebookParameters& m_parameters;
  DWORD& m_flags;
};

ConversionResult CPartConverter::Convert(CRawItemPart& part, WORD target, WORD limit) {
  const WORD source = part.GetType();
  const WORD sourceFormat = PbnFormat(source);
  const WORD targetFormat = PbnFormat(target);
  auto* text = dynamic_cast<CTextPart*>(&part);

  if (sourceFormat == targetFormat) {
    if (text != nullptr && IsAddressFieldType(source) && target == PBN_TYPE_POSTAL) {
      return IntoPostal(*text, limit);
    }
    if (text != nullptr && sourceFormat == PBN_FORMAT_TEXT && CRawPhonebookItem::IsNameType(target)) {
      return IntoNameField(*text, target, limit);
    }
    part.SetType(target);
    return {&part, true};
  }
  if (text != nullptr && IsAddressFieldType(source) && targetFormat == PBN_FORMAT_ADDRESS) {
    return FieldIntoAddress(*text, target);
  }
  if (text != nullptr && sourceFormat == PBN_FORMAT_TEXT && targetFormat == PBN_FORMAT_ADDRESS) {
    return PostalIntoAddress(*text, target);
  }
  if (sourceFormat == PBN_FORMAT_ADDRESS && targetFormat == PBN_FORMAT_TEXT) {
    std::u16string value;
    part.GetColumnText(PART_COLUMN_VALUE, value, CNoStrings());
    return Replace(part, std::make_unique<CTextPart>(&m_item, target, value));
  }
  if (const auto* date = dynamic_cast<const CFileTimePart*>(&part);
      date != nullptr && sourceFormat == PBN_FORMAT_DATETIMEEX && targetFormat == PBN_FORMAT_TEXT) {
    return Replace(part, std::make_unique<CTextPart>(&m_item, target, DateText(*date)));
  }
  return Unsupported(part, target);
}

ConversionResult CPartConverter::IntoPostal(CTextPart& part, WORD limit) {
  const int field = PostalFieldOf(part.GetType());
  if (field < 0) {
    // A post-office box or extended address has no field of its own in the postal text.
    // Turning it into an empty postal text would lose it silently; it is dropped and reported.
    TraceLog("Unhandled address part: 0x%04X", part.GetType());
    m_flags |= APPLY_DROPPED;
    return Remove(part);
  }
  auto* postal = dynamic_cast<CTextPart*>(m_item.FindPart(PBN_TYPE_POSTAL));
  if (postal == &part) {
    postal = nullptr;
  }
  PostalFields fields;
  if (postal != nullptr) {
    fields = SplitPostal(postal->GetText());
  }
  fields[static_cast<std::size_t>(field)] = part.GetText();
  const std::u16string joined = JoinPostal(fields);
  if (postal == nullptr) {
    part.SetType(PBN_TYPE_POSTAL);
    part.SetText(joined);
    return {&part, true};
  }
  postal->SetText(joined);
  // The postal part may have been cut already; what is merged in must fit too.
  if (postal->Truncate(limit)) {
    m_flags |= APPLY_TEXT_CUT;
  }
  return Remove(part);
}

ConversionResult CPartConverter::IntoNameField(CTextPart& part, WORD target, WORD limit) {
  // Names are held as the item's name fields, never as parts: a part of a name type would be
  // written as a second record of that type and read back over the name.
  if (!m_item.GetNameField(target).empty()) {
    m_flags |= APPLY_DROPPED;
    return Remove(part);
  }
  std::u16string_view text = part.GetText();
  if (text.size() > limit) {
    text = text.substr(0, limit);
    m_flags |= APPLY_TEXT_CUT;
  }
  if (const DWORD code = m_item.SetNameField(target, text); code != 0) {
    return {&part, false};
  }
  return Remove(part);
}

// A text whose target is a name field the item has filled already: another type of the text's
// family that the class holds and has room for (its own type included), or PBN_TYPE_EMPTY
// when there is none. A name type counts only while its field is empty.
WORD FreeTypeOfFamily(const CPhonebookItem& item, CPhonebookParameters& parameters, WORD source, WORD taken,
                      WORD* limit) {
  for (std::span<const WORD> family : TextFamilies()) {
    if (std::find(family.begin(), family.end(), source) == family.end()) {
      continue;
    }
    for (WORD member : family) {
      if (member == taken || !parameters.IsTypeSupported(member)) {
        continue;
      }
      if (CRawPhonebookItem::IsNameType(member) && !item.GetNameField(member).empty()) {
        continue;
      }
      if (parameters.ReserveType(member, 1, limit)) {
        return member;
      }
    }
  }
  *limit = 0;
  return PBN_TYPE_EMPTY;
}

// Whether the part, mapped to `target`, is the first text of the item's postal text or
// address part of that type: the one that takes the part's use for every text joining it.
bool StartsAddress(const CPhonebookItem& item, WORD source, WORD target) {
  if (!JoinsAddress(source, target)) {
    return false;
  }
  if (target == PBN_TYPE_POSTAL) {
    // A text with no field in the postal text is dropped, never starts one.
    return PostalFieldOf(source) >= 0 && dynamic_cast<const CTextPart*>(item.FindPart(PBN_TYPE_POSTAL)) == nullptr;
  }
  return dynamic_cast<const CAddressPart*>(item.FindPart(target)) == nullptr;
}

ConversionResult CPartConverter::FieldIntoAddress(CTextPart& part, WORD target) {
  auto* address = dynamic_cast<CAddressPart*>(m_item.FindPart(target));
  if (address != nullptr) {
    (void)address->AddPart(part.GetType(), part.GetText());
    return Remove(part);
  }
  auto created = std::make_unique<CAddressPart>(&m_item, target);
  (void)created->AddPart(part.GetType(), part.GetText());
  return Replace(part, std::move(created));
}

ConversionResult CPartConverter::PostalIntoAddress(CTextPart& part, WORD target) {
  const PostalFields fields = SplitPostal(part.GetText());
  auto created = std::make_unique<CAddressPart>(&m_item, target);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].empty()) {
      continue;
    }
    const WORD type = kPostalFields[i];
    if (!m_parameters.IsTypeSupported(type)) {
      m_flags |= APPLY_DROPPED;
      continue;
    }
    std::u16string_view value = fields[i];
    const WORD limit = m_parameters.GetTypeLimit(type);
    if (value.size() > limit) {
      value = value.substr(0, limit);
      m_flags |= APPLY_TEXT_CUT;
    }
    (void)created->AddPart(type, value);
  }
  return Replace(part, std::move(created));
}

}  // namespace

DWORD ApplyParameters(CPhonebookItem& item, CPhonebookParameters& parameters, CTypeMapping& table,
                      SetAsideParts& setAside, DWORD& flags) {
  try {
    setAside.clear();
    item.SetIndex(item.GetStreamId() + parameters.GetItemBase());

    DWORD result = 0;
    if (parameters.HasFlag(PBPARAM_MERGED_LABEL)) {
      const bool hasNames = !item.GetNameField(PBN_TYPE_FIRST_NAME).empty() ||
                            !item.GetNameField(PBN_TYPE_LAST_NAME).empty();
      if (hasNames) {
        if (const DWORD code = CutNameFields(item, parameters, flags); code != 0) {
          return code;
        }
        if (const DWORD code = MergeNamesIntoLabel(item, parameters); code != 0) {
          return code;
        }
      } else {
        if (const DWORD code = SplitLabelIntoNames(item, parameters); code != 0) {
          return code;
        }
        if (const DWORD code = CutNameFields(item, parameters, flags); code != 0) {
          return code;
        }
      }
    } else {
      if (const DWORD code = CutNameFields(item, parameters, flags); code != 0) {
        return code;
      }
      const DWORD nameLength = parameters.GetNameLength();
      if (nameLength != 0 && item.GetLabel().size() > nameLength) {
        flags |= APPLY_TEXT_CUT;
        item.SetLabel(std::u16string_view(item.GetLabel()).substr(0, nameLength));
      }
    }

    // A class that describes its types and has no synchronization identifiers cannot keep
    // one; a class that describes nothing is not known to lack them.
    if (!parameters.GetFormat().IsEmpty() && !parameters.IsTypeSupported(PBN_TYPE_SYNCUNIQUEID) &&
        !item.GetSyncId().empty()) {
      (void)item.SetSyncId(nullptr, 0);
      MarkItemModified(item);
    }

    // The list changes under the walk: it goes over the parts that were there at the start.
    std::vector<CRawItemPart*> parts;
    parts.reserve(item.GetPartCount());
    for (const auto& part : item.GetParts()) {
      parts.push_back(part.get());
    }
    CPartConverter converter(item, parameters, flags);
    for (CRawItemPart* part : parts) {
      const WORD source = part->GetType();
      WORD target = 0;
      WORD limit = 0;
      DWORD mapped = parameters.MapType(source, &target, &limit, table);
      if (mapped == 0 && StartsAddress(item, source, target)) {
        WORD reserved = 0;
        if (!parameters.ReserveType(target, 1, &reserved)) {
          mapped = ERROR_INSUFFICIENT_BUFFER;
        }
      }
      if (mapped == ERROR_INSUFFICIENT_BUFFER) {
        MarkItemModified(item);
        setAside.push_back(item.TakePart(part));
        continue;
      }
      if (mapped != 0) {
        ErrorLog("Unable to map type, error 0x%08X", mapped);
        result = mapped;
        continue;
      }
      if (target == PBN_TYPE_EMAIL && source != target && !IsValidEmailAddress(part->GetValue())) {
        target = PBN_TYPE_EMPTY;
      }
      // A filled name field is never overwritten: the text looks for another place in its
      // family, and is dropped only when there is none.
      if (target != source && PbnFormat(source) == PBN_FORMAT_TEXT && CRawPhonebookItem::IsNameType(target) &&
          !item.GetNameField(target).empty()) {
        target = FreeTypeOfFamily(item, parameters, source, target, &limit);
      }
      if (target == PBN_TYPE_EMPTY) {
        flags |= APPLY_DROPPED;
        MarkItemModified(item);
        (void)item.RemovePart(part);
        continue;
      }

      CRawItemPart* remaining = part;
      if (target != source) {
        const ConversionResult converted = converter.Convert(*part, target, limit);
        if (!converted.converted) {
          continue;
        }
        flags |= APPLY_TYPE_CHANGED;
        remaining = converted.remaining;
      }
      if (remaining == nullptr) {
        continue;
      }
      const WORD format = remaining->GetFormat();
      if (format == PBN_FORMAT_TEXT || format == PBN_FORMAT_NUMBER) {
        if (auto* text = dynamic_cast<CTextPart*>(remaining); text != nullptr && text->Truncate(limit)) {
          flags |= APPLY_TEXT_CUT;
        }
      }
    }
    return result;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CheckLimits(const CPhonebookItem& item, CPhonebookParameters& parameters, CTypeMapping& table, DWORD& flags) {
  const DWORD nameLength = parameters.GetNameLength();
  if (nameLength != 0 && item.GetLabel().size() > nameLength) {
    flags |= APPLY_TEXT_CUT;
  }
  DWORD result = 0;
  try {
    for (const auto& part : item.GetParts()) {
      WORD target = 0;
      WORD limit = 0;
      if (const DWORD code = parameters.DefaultMapping(part->GetType(), &target, &limit, table); code != 0) {
        ErrorLog("Default mapping for 0x%04X type failed with 0x%08X error", part->GetType(), code);
        result = code;
        continue;
      }
      const WORD format = PbnFormat(target);
      if (target != PBN_TYPE_EMPTY &&
          (format == PBN_FORMAT_NUMBER || format == PBN_FORMAT_TEXT || format == PBN_FORMAT_ADDRESS) &&
          limit < part->GetValue().size()) {
        flags |= APPLY_TEXT_CUT;
      }
    }
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return result;
}
