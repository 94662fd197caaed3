// The parameters of a phonebook class: which part types it holds and how long each may be
// (the format description), how long a label may be, whether the label is made of the names,
// where the numbering of positions starts, which protocols it speaks; and the type mapping
// that chooses, for any part type, a type the class can store.
//
// Parameters are read once per class read and copied before each item is converted, because
// the usage counts of the description are used up per entry.
#pragma once

#include <set>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/device/CClassParameters.h"
#include "src/device/CStreamCounter.h"
#include "src/phonebook/CPhonebookFormat.h"
#include "src/phonebook/CTypeMapping.h"

// Phonebook parameters the device library's header does not name.
inline constexpr DWORD SRCPARAM_DEFAULTNUMBER = 0x01000009;
inline constexpr DWORD SRCPARAM_PROTOCOLS = 0xFFFF04B0;

// Bits the phonebook adds to the flag word of CClassParameters.
inline constexpr DWORD PBPARAM_SAMELABELS_MASK = 0x30;  // same-labels mode 0 to 3, in bits 4 and 5
inline constexpr DWORD PBPARAM_SAMELABELS_SHIFT = 4;
inline constexpr DWORD PBPARAM_GROUP_BY_LABEL = 0x20;       // same-labels mode 2: rows grouped by label
inline constexpr DWORD PBPARAM_EMPTYITEMS = 0x100;          // empty positions are kept
inline constexpr DWORD PBPARAM_FIRSTNAME_FIRST = 0x200;     // "first last" rather than "last first"
inline constexpr DWORD PBPARAM_NUMBER_LIST = 0x400;         // a call list or a fixed list of numbers
inline constexpr DWORD PBPARAM_DEFAULT_NUMBER = 0x800;      // the class uses a default number
inline constexpr DWORD PBPARAM_MERGED_LABEL = 0x1000;       // the label is made of the names

// Extra flags of Read.
inline constexpr DWORD PBREAD_FIRSTNAME_FIRST = 0x1;  // sets PBPARAM_FIRSTNAME_FIRST
inline constexpr DWORD PBREAD_READONLY = 0x2;         // treats the class as read-only

// Flags of DefaultMapping.
inline constexpr DWORD MAPPING_TYPE_CHANGED = 0x1;
inline constexpr DWORD MAPPING_NO_ROOM = 0x2;  // the target's limit is known but its section is full
inline constexpr DWORD MAPPING_DROPPED = 0x4;

// Result flags of applying parameters, passed through all items of a phonebook.
inline constexpr DWORD APPLY_TYPE_CHANGED = 0x1;
inline constexpr DWORD APPLY_SET_ASIDE = 0x2;   // parts moved into another entry
inline constexpr DWORD APPLY_DROPPED = 0x4;
inline constexpr DWORD APPLY_TEXT_CUT = 0x8;
inline constexpr DWORD APPLY_OUTSIDE = 0x10;    // an entry lies outside the class's positions
inline constexpr DWORD APPLY_REMOVED = 0x20;    // an entry with data was removed

// The largest variable-size parameter accepted from a device. A PBNFORMAT2 value of every
// type there is takes 256 KiB; a size above this cannot be right and is not allocated.
inline constexpr DWORD kMaxVariableParameterSize = 1024 * 1024;

class CPhonebookParameters : public CClassParameters {
public:
  CPhonebookParameters();
  CPhonebookParameters(const CPhonebookParameters&) = default;
  CPhonebookParameters& operator=(const CPhonebookParameters&) = default;

  // Reads every phonebook parameter. Optional parameters the source does not support (1608)
  // take their defaults: empty items kept, labels not merged, no label limit, same-labels 1,
  // item base 1, default number used. Any other failure is logged and returned.
  [[nodiscard]] DWORD Read(CParamSource& source, DWORD classId, DWORD extraFlags) override;
  // Writes the base flags, the description, empty items, merged label, the label length (when
  // not merged and not 0) and the item base. Every write is attempted; the result is the last
  // failure.
  [[nodiscard]] DWORD Write(CParamSource& source) override;
  // Releases the description and the protocols.
  DWORD Free() override;

  // Base flags and capability, stream counter, item base, name length, protocols and the
  // description with its usage counts.
  void CopyFrom(const CPhonebookParameters& other) { *this = other; }

  [[nodiscard]] CStreamCounter& GetStreamCounter() { return m_streamCounter; }
  [[nodiscard]] const CStreamCounter& GetStreamCounter() const { return m_streamCounter; }
  [[nodiscard]] DWORD GetItemBase() const { return m_itemBase; }
  void SetItemBase(DWORD base) { m_itemBase = base; }
  // 0: no limit.
  [[nodiscard]] DWORD GetNameLength() const { return m_nameLength; }
  void SetNameLength(DWORD length) { m_nameLength = length; }
  [[nodiscard]] DWORD GetSameLabels() const { return (m_flags & PBPARAM_SAMELABELS_MASK) >> PBPARAM_SAMELABELS_SHIFT; }
  [[nodiscard]] bool IsGrowable() const { return HasFlag(CLASSPARAM_GROWABLE); }
  [[nodiscard]] CPhonebookFormat& GetFormat() { return m_format; }
  [[nodiscard]] const CPhonebookFormat& GetFormat() const { return m_format; }
  [[nodiscard]] const std::set<DWORD>& GetProtocols() const { return m_protocols; }
  std::set<DWORD>& GetProtocols() { return m_protocols; }

  // The position of the last entry: item base + stream count - 1, in unsigned 32-bit
  // arithmetic (an unknown count wraps to item base - 2).
  [[nodiscard]] DWORD GetLastPosition() const { return m_itemBase + m_streamCounter.GetCount() - 1; }

  [[nodiscard]] bool IsTypeSupported(WORD type) const { return m_format.IsTypeSupported(type); }
  [[nodiscard]] WORD GetTypeLimit(WORD type) const { return m_format.GetTypeLimit(type); }
  [[nodiscard]] bool ReserveType(WORD type, DWORD count, WORD* limit) { return m_format.ReserveType(type, count, limit); }
  [[nodiscard]] bool FindTypeOfFormat(WORD format, DWORD count, WORD* type, WORD* limit, WORD* candidate) {
    return m_format.FindTypeOfFormat(format, count, type, limit, candidate);
  }

  // Chooses a type the class supports for `type`, through the families of related types and
  // the types of the same format; reserves a use of the target. True with the target and its
  // limit; false with target 0x0001 (drop), limit 0 and MAPPING_DROPPED in `flags`.
  [[nodiscard]] bool DefaultMapping(WORD type, WORD* target, WORD* limit, DWORD& flags);
  // DefaultMapping that also enters (type, target, limit) into the table, as every caller
  // wants. 0, or 8 when the table cannot grow.
  [[nodiscard]] DWORD DefaultMapping(WORD type, WORD* target, WORD* limit, CTypeMapping& table);
  // The target of a part of that type: from the table's candidates (the first that is 0x0001
  // or has room), 122 when none has room; a type the table lacks is mapped by DefaultMapping
  // and entered into the table. An address text mapped to the postal type or an address type
  // (JoinsAddress) takes no use: the postal text or address part it joins takes one for all.
  [[nodiscard]] DWORD MapType(WORD type, WORD* target, WORD* limit, CTypeMapping& table);

private:
  // The number-list bit: a call list or fixed-number class, or timestamps in the description.
  void UpdateNumberListFlag(DWORD classId);

  CStreamCounter m_streamCounter;
  DWORD m_itemBase = 1;
  DWORD m_nameLength = 0;
  CPhonebookFormat m_format;
  std::set<DWORD> m_protocols;
};

// Whether a part of `type` mapped to `target` joins the item's one postal text or address part
// of that type rather than standing as a part of its own: the texts an address is made of.
[[nodiscard]] bool JoinsAddress(WORD type, WORD target);

// A variable-size parameter: asks its size, then reads it. A size of 0 counts as absent
// ("Parameter 0x%08X returned zero size", *found false, 0). A size above
// kMaxVariableParameterSize is refused with 635. On failure the code is also the last error.
[[nodiscard]] DWORD ReadVariableParameter(CParamSource& source, DWORD parameterId, std::vector<BYTE>& value,
                                          bool* found);
