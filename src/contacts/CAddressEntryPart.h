// A postal address (format PBN_FORMAT_ADDRESS): one text part per address field.
//
// The fields are kept in the order street, post-office box, city, zip, country, state,
// extended address, whatever order they were filled in; that is the order of GetText and of
// the comparison. Only those seven field types are ever held.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "src/contacts/CEntryPart.h"
#include "src/contacts/CTextEntryPart.h"

namespace newapi {

// Orders address field types as above; a type outside the seven sorts after them.
struct CAddressFieldOrder {
  // The position of a field type in the order, 7 for any other type.
  static int Rank(WORD type);
  bool operator()(WORD left, WORD right) const;
};

class CAddressEntryPart : public CEntryPart {
public:
  using CFieldMap = std::map<WORD, std::unique_ptr<CTextEntryPart>, CAddressFieldOrder>;

  static constexpr std::size_t kFieldCount = 7;
  // The field types in their order.
  static const WORD kFieldTypes[kFieldCount];
  static bool IsFieldType(WORD type) { return CAddressFieldOrder::Rank(type) < static_cast<int>(kFieldCount); }

  // All seven fields, empty, without a length limit.
  CAddressEntryPart();
  // Only the named fields (types that are not address fields are left out): for a phone
  // whose addresses have fewer fields.
  explicit CAddressEntryPart(std::initializer_list<WORD> fieldTypes);
  // Every field is cloned: the copy shares nothing with the original.
  CAddressEntryPart(const CAddressEntryPart& other);

  [[nodiscard]] WORD GetFormat() const override;
  // Clears every field (each marks itself modified when it held text).
  void Clear() override;
  [[nodiscard]] bool IsEmpty() const override;
  // Modified when any field is; the address keeps no state of its own that counts.
  [[nodiscard]] bool IsModified() const override;
  void SetModified(bool modified) override;
  // Clears the address, then takes the text of every field that both addresses have. The
  // address is cleared even when `other` is not an address: afterwards it holds exactly what
  // it could take from `other`, which for another kind is nothing.
  void Assign(const CEntryPart& other) override;
  // Equal when the fields both have are equal and every field only one side has is empty.
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  // The non-empty field texts in field order, joined by ", ".
  [[nodiscard]] std::u16string GetText() const override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;

  [[nodiscard]] const CFieldMap& GetFields() const { return m_fields; }
  // The field of that type, or null when the address has none.
  [[nodiscard]] CTextEntryPart* GetField(WORD type);
  [[nodiscard]] const CTextEntryPart* GetField(WORD type) const;

private:
  CFieldMap m_fields;
};

}  // namespace newapi
