// An extra record of the contact (format PBN_FORMAT_EXTRA), kept as bytes: a master id, an
// account record too short to read.
#pragma once

#include "src/contacts/CBLOBEntryPart.h"

namespace newapi {

class CExtraEntryPart : public CBLOBEntryPart {
public:
  CExtraEntryPart() = default;
  CExtraEntryPart(const CExtraEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  // Shares the bytes of another part of this kind; any other part changes nothing.
  void Assign(const CEntryPart& other) override;
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;
};

}  // namespace newapi
