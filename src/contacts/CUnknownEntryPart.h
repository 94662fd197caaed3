// A hint of the contact (format PBN_FORMAT_UNKNOWN: group, ringtone, voice dial, ...), kept as
// bytes.
#pragma once

#include "src/contacts/CBLOBEntryPart.h"

namespace newapi {

class CUnknownEntryPart : public CBLOBEntryPart {
public:
  CUnknownEntryPart() = default;
  CUnknownEntryPart(const CUnknownEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  // Shares the bytes of another part of this kind; any other part changes nothing.
  void Assign(const CEntryPart& other) override;
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;
};

}  // namespace newapi
