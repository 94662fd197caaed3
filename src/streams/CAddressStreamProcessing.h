// Fills an address part from its tagged payload: the wide texts of types 11-15, 18 and 19
// become its sub-texts under part type 0x0200 | type (city, state, zip, country, street,
// post-office box, extended address). Any other value is unknown content.
#pragma once

#include "src/streams/CStreamProcessing.h"
#include "src/streams/IAddressPartSink.h"

class CAddressStreamProcessing : public CStreamProcessing {
public:
  // The target is not owned and must outlive the walk.
  explicit CAddressStreamProcessing(IAddressPartSink& target) : m_target(&target) {}

  DWORD OnText(WORD type, const WCHAR* text, DWORD& flags) override;

  // True for the item types an address payload holds.
  [[nodiscard]] static bool IsAddressTextType(WORD type);

private:
  IAddressPartSink* m_target;
};
