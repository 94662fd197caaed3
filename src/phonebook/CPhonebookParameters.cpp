/*
 * Fills a phonebook's settings from a device, writes them back, and picks a storable type for each
 * part type. Read clears the old state, lets the base class read first, then takes two
 * variable-size values through ReadVariableParameter and the 4-byte ones through ReadOptional,
 * turning several of them into bits of the shared flag word. The format description parsed there
 * drives the mapping: DefaultMapping searches it for a target and takes uses from its counts, so
 * the result depends on what was mapped before. MapType consults a caller-owned table first and
 * falls back to DefaultMapping, which records its choice there for the next part of that type.
 */
#include "src/phonebook/CPhonebookParameters.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <new>

#include "platform/win/LastError.h"
#include "src/core/Log.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/TypeFamilies.h"

namespace {

// Classes that are lists of numbers rather than contacts.
constexpr DWORD kNumberListClasses[] = {
    SRCCLASS_PHONEBOOKMEDIALED,  SRCCLASS_PHONEBOOKMERECVD, SRCCLASS_PHONEBOOKMEMISSED,
    SRCCLASS_PHONEBOOKSIMDIALED, SRCCLASS_PHONEBOOKSIMFIX,  SRCCLASS_PHONEBOOKSIMOWN,
};

// An optional 4-byte parameter. 1608 gives `fallback` with result 0; any other failure is
// logged with `failureFormat` and returned.
DWORD ReadOptional(CParamSource& source, DWORD parameterId, DWORD fallback, const char* failureFormat, DWORD* value) {
  // The value lands in a local first, so on a real failure the caller's variable keeps what it
  // held; Read relies on this when it passes m_itemBase and m_nameLength directly.
  DWORD read = 0;
  const DWORD code = source.GetDWORDParameter(parameterId, &read);
  if (code == VOR_E_UNSUPPORTED_PARAM) {
    *value = fallback;
    return 0;
  }
  if (code != 0) {
    ErrorLog(failureFormat, code);
    return code;
  }
  *value = read;
  return 0;
}

// A span needs an element in memory that outlives the expression building it, so the postal type
// gets storage here for the one-element target list in DefaultMapping.
constexpr WORD kPostal = PBN_TYPE_POSTAL;

// A candidate counts only when it is a real, named type.
bool IsPresent(WORD candidate) { return IsKnownType(candidate); }

}  // namespace

// Callers must look at both results: `found` says whether there are bytes to use, and the returned
// code tells an absent value (0 or VOR_E_UNSUPPORTED_PARAM) from a real failure. The last error is
// set after logging, so that the log call cannot replace it, and stays untouched on success.
DWORD ReadVariableParameter(CParamSource& source, DWORD parameterId, std::vector<BYTE>& value, bool* found) {
  value.clear();
  *found = false;
  DWORD size = 0;
  DWORD code = source.GetParameterSize(parameterId, &size);
  if (code != 0) {
    // An unsupported parameter is an ordinary answer from a device, so it is only traced, yet its
    // code is still returned for the caller to sort out.
    if (code == VOR_E_UNSUPPORTED_PARAM) {
      TraceLog("Unable to obtain size of 0x%08X parameter, error 0x%08X", parameterId, code);
    } else {
      ErrorLog("Unable to obtain size of 0x%08X parameter, error 0x%08X", parameterId, code);
    }
    SetLastError(code);
    return code;
  }
  if (size == 0) {
    TraceLog("Parameter 0x%08X returned zero size", parameterId);
    SetLastError(0);
    return 0;
  }
  // The size comes from the device: a value no phonebook parameter can have is not allocated.
  if (size > kMaxVariableParameterSize) {
    ErrorLog("Parameter 0x%08X reports %u bytes, more than a parameter can hold", parameterId, size);
    SetLastError(ERROR_VOR_GENERIC);
    return ERROR_VOR_GENERIC;
  }
  try {
    // The vector was emptied above, so a failed resize leaves it empty and the caller sees no
    // half-made buffer.
    value.resize(size);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Goes in as the room in the buffer and comes back as the number of bytes delivered.
  DWORD read = size;
  code = source.GetParameter(parameterId, value.data(), &read);
  if (code != 0) {
    ErrorLog("Unable to obtain 0x%08X parameter, error 0x%08X", parameterId, code);
    // The buffer already has its full size here; emptying it keeps its zero-filled bytes from
    // passing for device data.
    value.clear();
    SetLastError(code);
    return code;
  }
  // Only the bytes the source delivered count.
  if (read < size) {
    // With 12 bytes announced and 8 delivered, the 4 zero bytes left over from resize are cut off,
    // so parsers do not take them for content.
    value.resize(read);
  }
  *found = true;
  return 0;
}

CPhonebookParameters::CPhonebookParameters()
    : CClassParameters(CAPABILITY_PHONEBOOK), m_streamCounter(CAPABILITY_PHONEBOOK) {}

// Item base and name length keep their values here; a complete Read sets both anew.
DWORD CPhonebookParameters::Free() {
  if (const DWORD code = CClassParameters::Free(); code != 0) {
    ErrorLog("CClassParameters::Free() failed with 0x%08X error", code);
    return code;
  }
  m_format.Clear();
  m_protocols.clear();
  return 0;
}

// Depends on the parsed description as well as the class, so it has to run after m_format is
// filled. The bit is cleared when neither condition holds, which keeps a value from an earlier
// read from surviving.
void CPhonebookParameters::UpdateNumberListFlag(DWORD classId) {
  bool numberList = m_format.HasTypeOfFormat(PBN_FORMAT_DATETIME);
  for (DWORD listClass : kNumberListClasses) {
    numberList = numberList || classId == listClass;
  }
  m_flags = numberList ? (m_flags | PBPARAM_NUMBER_LIST) : (m_flags & ~PBPARAM_NUMBER_LIST);
}

// Stops at the first real failure, and what was read up to then stays in the object, so after a
// nonzero result the parameters are only partly filled.
DWORD CPhonebookParameters::Read(CParamSource& source, DWORD classId, DWORD extraFlags) {
  // Clearing first matters for a repeated read: protocols are inserted into the existing set, so
  // those of the previous read would otherwise remain.
  try {
    (void)Free();
    if (const DWORD code = CClassParameters::Read(source, classId, extraFlags); code != 0) {
      ErrorLog("CClassParameters::Read() failed with 0x%08X error", code);
      return code;
    }

    std::vector<BYTE> value;
    bool found = false;
    DWORD code = ReadVariableParameter(source, SRCPARAM_PBNFORMAT2, value, &found);
    // A value of zero size gives `found` false with code 0 and takes neither branch. The
    // description then stays empty, as it does when the parameter is unsupported, and
    // DefaultMapping lets every type through unchanged.
    if (found) {
      if (const DWORD parsed = m_format.Parse(value.data(), value.size()); parsed != 0) {
        ErrorLog("Unable to set new phonebook format description, error 0x%08X", parsed);
        return parsed;
      }
    } else if (code != 0 && code != VOR_E_UNSUPPORTED_PARAM) {
      ErrorLog("Unable to obtain old style phonebook content description, error 0x%08X", code);
      return code;
    }

    code = ReadVariableParameter(source, SRCPARAM_PROTOCOLS, value, &found);
    if (found) {
      // Whole 32-bit numbers only; a cut-off last one is not a protocol.
      for (std::size_t at = 0; at + 4 <= value.size(); at += 4) {
        DWORD protocol = 0;
        // Copying the bytes avoids reading a DWORD through a pointer into a byte buffer. A value
        // of 10 bytes gives two protocols, at offsets 0 and 4; offset 8 fails the test because 12
        // exceeds 10. Repeated numbers collapse in the set.
        std::memcpy(&protocol, value.data() + at, 4);
        m_protocols.insert(protocol);
      }
    } else if (code != 0 && code != VOR_E_UNSUPPORTED_PARAM) {
      ErrorLog("Unable to obtain list of supported protocols, error 0x%08X", code);
      return code;
    }

    UpdateNumberListFlag(classId);

    DWORD emptyItems = 0;
    if (code = ReadOptional(source, SRCPARAM_EMPTYITEMS, 1, "Unable to obtain SRCPARAM_EMPTYITEMS, error 0x%08X",
                            &emptyItems);
        code != 0) {
      return code;
    }
    m_flags = emptyItems != 0 ? (m_flags | PBPARAM_EMPTYITEMS) : (m_flags & ~PBPARAM_EMPTYITEMS);

    DWORD merged = 0;
    if (code = ReadOptional(source, SRCPARAM_MERGEDSTREAMNAME, 0,
                            "Unable to obtain SRCPARAM_MERGEDSTREAMNAME, error 0x%08X", &merged);
        code != 0) {
      return code;
    }
    // Both branches below only add mode bits, so the old mode has to be cleared before either
    // runs.
    m_flags &= ~PBPARAM_SAMELABELS_MASK;
    if (merged != 0) {
      // A merged label fixes same-labels mode 1 (bit 0x10) and no length limit, without asking the
      // device for either value.
      m_flags |= PBPARAM_MERGED_LABEL | (1u << PBPARAM_SAMELABELS_SHIFT);
      m_nameLength = 0;
    } else {
      m_flags &= ~PBPARAM_MERGED_LABEL;
      if (code = ReadOptional(source, SRCPARAM_NAMELENGTH, 0, "Unable to obtain SRCPARAM_NAMELENGTH, error 0x%08X",
                              &m_nameLength);
          code != 0) {
        return code;
      }
      // Mode 2 becomes 0x20, which is also PBPARAM_GROUP_BY_LABEL. A device value of 7 becomes
      // 0x70 and is masked to 0x30, mode 3, leaving bit 0x40 alone.
      DWORD sameLabels = 0;
      if (code = ReadOptional(source, SRCPARAM_SAMELABELS, 1, "Unable to obtain SRCPARAM_SAMELABELS, error 0x%08X",
                              &sameLabels);
          code != 0) {
        return code;
      }
      // Only the two bits of the mode: a larger value must not spill into the other flags.
      m_flags |= (sameLabels << PBPARAM_SAMELABELS_SHIFT) & PBPARAM_SAMELABELS_MASK;
    }

    if (code = ReadOptional(source, SRCPARAM_ITEMBASE, 1, "Unable to obtain SRCPARAM_ITEMBASE, error 0x%08X",
                            &m_itemBase);
        code != 0) {
      return code;
    }

    DWORD defaultNumber = 0;
    if (code = ReadOptional(source, SRCPARAM_DEFAULTNUMBER, 1, "Unable to obtain SRCPARAM_DEFAULTNUMBER, error 0x%08X",
                            &defaultNumber);
        code != 0) {
      return code;
    }
    m_flags = defaultNumber != 0 ? (m_flags | PBPARAM_DEFAULT_NUMBER) : (m_flags & ~PBPARAM_DEFAULT_NUMBER);

    // This bit comes from the caller, not the device, so it is reset on each read and set only on
    // request.
    m_flags &= ~PBPARAM_FIRSTNAME_FIRST;
    if ((extraFlags & PBREAD_FIRSTNAME_FIRST) != 0) {
      m_flags |= PBPARAM_FIRSTNAME_FIRST;
    }
    // Adds to the access bits the base class has set; without the extra flag those bits are left
    // as they are.
    if ((extraFlags & PBREAD_READONLY) != 0) {
      m_flags |= CLASSPARAM_READONLY | CLASSPARAM_ACCESS2;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    ErrorLog("CClassParameters::Read() failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CPhonebookParameters::Write(CParamSource& source) {
  DWORD result = CClassParameters::Write(source);
  if (result != 0) {
    ErrorLog("CClassParameters::Write() failed with 0x%08X error", result);
  }

  // Serialize and SetParameter share one code, so a description that cannot be serialized is not
  // sent but is reported like a failed write, and the remaining parameters are still tried.
  std::vector<BYTE> description;
  DWORD code = m_format.Serialize(description);
  if (code == 0) {
    code = source.SetParameter(SRCPARAM_PBNFORMAT2, description.data(), static_cast<DWORD>(description.size()));
  }
  if (code != 0) {
    ErrorLog("Unable to store phonebook description parameter, error 0x%08X", code);
    result = code;
  }

  const DWORD emptyItems = HasFlag(PBPARAM_EMPTYITEMS) ? 1 : 0;
  if (code = source.SetParameter(SRCPARAM_EMPTYITEMS, &emptyItems, sizeof(emptyItems)); code != 0) {
    ErrorLog("Unable to store \"empty items\" parameter, error 0x%08X", code);
    result = code;
  }
  const DWORD merged = HasFlag(PBPARAM_MERGED_LABEL) ? 1 : 0;
  if (code = source.SetParameter(SRCPARAM_MERGEDSTREAMNAME, &merged, sizeof(merged)); code != 0) {
    ErrorLog("Unable to store \"merged label\" parameter, error 0x%08X", code);
    result = code;
  }
  // Mirrors Read, which does not ask for a length when labels are merged and takes 0 when the
  // device lacks the parameter.
  if (merged == 0 && m_nameLength != 0) {
    if (code = source.SetParameter(SRCPARAM_NAMELENGTH, &m_nameLength, sizeof(m_nameLength)); code != 0) {
      ErrorLog("Unable to store \"label length\" parameter, error 0x%08X", code);
      result = code;
    }
  }
  if (code = source.SetParameter(SRCPARAM_ITEMBASE, &m_itemBase, sizeof(m_itemBase)); code != 0) {
    ErrorLog("Unable to store first index parameter, error 0x%08X", code);
    result = code;
  }
  return result;
}

// Tries targets from closest to loosest: an address part for address texts, the type itself, its
// families, another type of the same format, then a text type for dates and addresses. The first
// with room wins. If all are full, a supported but full one is returned with MAPPING_NO_ROOM and
// still counts as true.
bool CPhonebookParameters::DefaultMapping(WORD type, WORD* target, WORD* limit, DWORD& flags) {
  const WORD format = PbnFormat(type);
  // Nothing is known to restrict the type here, so it maps to itself and no use is reserved.
  if (m_format.IsEmpty() || format == PBN_FORMAT_EXTRA) {
    *target = type;
    *limit = kUnknownTypeLimit;
    return true;
  }

  WORD candidate = 0;
  WORD found = 0;
  WORD foundLimit = 0;
  // Returns true so that a caller can fill the outputs and leave in one statement.
  // MAPPING_TYPE_CHANGED is added only when the target differs from the requested type.
  auto take = [&](WORD chosen, WORD chosenLimit) {
    *target = chosen;
    *limit = chosenLimit;
    if (chosen != type) {
      flags |= MAPPING_TYPE_CHANGED;
    }
    return true;
  };
  // Tries one member of a family or a fixed replacement: reserved, it is the target; supported
  // without room, it is remembered when nothing better was.
  auto tryType = [&](WORD member) {
    if (!m_format.IsTypeSupported(member)) {
      return false;
    }
    if (m_format.ReserveType(member, 1, &foundLimit)) {
      return true;
    }
    // Only the first full type is kept, and as the calls run from closest to loosest, that is the
    // nearest match.
    if (!IsPresent(candidate)) {
      candidate = member;
    }
    return false;
  };
  auto tryFamilies = [&](std::span<const std::span<const WORD>> families) {
    // A type may stand in several families, so the search goes on to the next one when no member
    // has room. For a family A, B, C and type B, A is tried before C; B itself is skipped because
    // it was already tried.
    for (std::span<const WORD> family : families) {
      if (std::find(family.begin(), family.end(), type) == family.end()) {
        continue;
      }
      for (WORD member : family) {
        if (member != type && tryType(member)) {
          found = member;
          return true;
        }
      }
    }
    return false;
  };

  // Asks with a count of 0 because address texts share one address part; reserving one use per
  // text would use up the section after a single address. This comes before the type itself, so an
  // address part is preferred even when the text type is supported.
  if (IsAddressFieldType(type) && m_format.HasAddressTypes() &&
      m_format.FindTypeOfFormat(PBN_FORMAT_ADDRESS, 0, &found, &foundLimit, &candidate)) {
    return take(found, foundLimit);
  }
  if (m_format.IsTypeSupported(type)) {
    if (m_format.ReserveType(type, 1, &foundLimit)) {
      return take(type, foundLimit);
    }
    // Replaces a candidate the address search may have left: when nothing has room, the requested
    // type is the best answer.
    candidate = type;
  }

  switch (format) {
    case PBN_FORMAT_TEXT:
      if (type == PBN_TYPE_POSTAL) {
        // A postal text becomes an address part of its own, so unlike the single address texts
        // above it asks for one use.
        if (m_format.HasAddressTypes() &&
            m_format.FindTypeOfFormat(PBN_FORMAT_ADDRESS, 1, &found, &foundLimit, &candidate)) {
          return take(found, foundLimit);
        }
      } else if (IsAddressFieldType(type)) {
        // Address texts are joined into the postal text, which takes one use for all of them.
        if (m_format.IsTypeSupported(PBN_TYPE_POSTAL)) {
          return take(PBN_TYPE_POSTAL, m_format.GetTypeLimit(PBN_TYPE_POSTAL));
        }
      } else if (tryFamilies(TextFamilies())) {
        return take(found, foundLimit);
      }
      break;
    case PBN_FORMAT_NUMBER:
      if (tryFamilies(NumberFamilies())) {
        return take(found, foundLimit);
      }
      break;
    default:
      break;
  }

  // Reached when the related types gave nothing: any type of the same format with room for one
  // more will do.
  if (m_format.FindTypeOfFormat(format, 1, &found, &foundLimit, &candidate)) {
    return take(found, foundLimit);
  }

  // These two formats can also be kept as text. Dates try the note, then the personal type;
  // addresses try the postal type; after that any text type with room is accepted.
  if (format == PBN_FORMAT_DATETIMEEX || format == PBN_FORMAT_ADDRESS) {
    const WORD textTargets[] = {PBN_TYPE_NOTE, PBN_TYPE_PERSONAL};
    const std::span<const WORD> targets =
        format == PBN_FORMAT_DATETIMEEX ? std::span<const WORD>(textTargets) : std::span<const WORD>(&kPostal, 1);
    for (WORD text : targets) {
      if (tryType(text)) {
        return take(text, foundLimit);
      }
    }
    if (m_format.FindTypeOfFormat(PBN_FORMAT_TEXT, 1, &found, &foundLimit, &candidate)) {
      return take(found, foundLimit);
    }
  }

  // No use is reserved on this path; the limit is still given so that the caller knows how long
  // the text could be.
  if (IsPresent(candidate)) {
    *target = candidate;
    *limit = m_format.GetTypeLimit(candidate);
    if (candidate != type) {
      flags |= MAPPING_TYPE_CHANGED;
    }
    flags |= MAPPING_NO_ROOM;
    return true;
  }
  *target = PBN_TYPE_EMPTY;
  *limit = 0;
  flags |= MAPPING_DROPPED;
  return false;
}

// The flags are discarded because the table entry carries the outcome: a dropped type is entered
// with target PBN_TYPE_EMPTY and limit 0, so MapType drops later parts of it without a new search.
DWORD CPhonebookParameters::DefaultMapping(WORD type, WORD* target, WORD* limit, CTypeMapping& table) {
  DWORD flags = 0;
  (void)DefaultMapping(type, target, limit, flags);
  return table.Add(type, *target, *limit);
}

// Both target forms count: the postal text, and any type whose format is PBN_FORMAT_ADDRESS.
// DefaultMapping chooses these without reserving a use, and MapType has to treat them the same way
// or the counts would drift.
bool JoinsAddress(WORD type, WORD target) {
  return IsAddressFieldType(type) && (target == PBN_TYPE_POSTAL || PbnFormat(target) == PBN_FORMAT_ADDRESS);
}

DWORD CPhonebookParameters::MapType(WORD type, WORD* target, WORD* limit, CTypeMapping& table) {
  const CTypeMapping::Candidates* candidates = table.Find(type);
  if (candidates == nullptr) {
    return DefaultMapping(type, target, limit, table);
  }
  // Order is preference: a candidate without room passes the part on to the next, and a
  // PBN_TYPE_EMPTY entry ends the search by dropping the part, so candidates behind it are not
  // reached.
  for (const CTypeMapping::Candidate& candidate : *candidates) {
    WORD reservedLimit = 0;
    if (candidate.target == PBN_TYPE_EMPTY) {
      *target = PBN_TYPE_EMPTY;
      *limit = 0;
      return 0;
    }
    // The texts of an address join one postal text or address part, which takes one use for
    // all of them; the item takes it when its first such text starts that part.
    if (JoinsAddress(type, candidate.target)) {
      *target = candidate.target;
      *limit = candidate.limit;
      return 0;
    }
    // Called for its effect on the usage count; the limit handed out is the one stored in the
    // table, not the one reported here.
    if (m_format.ReserveType(candidate.target, 1, &reservedLimit)) {
      *target = candidate.target;
      *limit = candidate.limit;
      return 0;
    }
  }
  // The outputs are left unset on this path, so the caller must check the result before using
  // them.
  return ERROR_INSUFFICIENT_BUFFER;
}
