// A record made of tagged items behind a 32-bit signature:
//
//   0  4  signature
//   4  ...  items, each: 4-byte tag, 4-byte length L in bytes, L bytes of value
//
// The decoder reads the signature and then hands every tag to ReadItem, which reads the
// item's length and value.
#pragma once

#include "src/streams/CClassStream.h"

class CGenericClassStream : public CClassStream {
public:
  CGenericClassStream(DWORD streamId, DWORD signature)
      : CClassStream(streamId), m_signature(signature) {}

  using CClassStream::ProcessStream;
  // An empty input is a valid empty record (0). A failing Read returns its code. A signature
  // other than the expected one gives 30. Items are read until the input ends or ReadItem
  // returns a code; a signature or tag cut short sets STREAM_FLAG_DAMAGED. Clears
  // STREAM_FLAG_DAMAGED and STREAM_FLAG_UNKNOWN first.
  [[nodiscard]] DWORD ProcessStream(CInputStream& input, CMemBuffer& buffer) override;
  // Calls Clear; returns 0.
  DWORD FreeContent() override;

  // Reads the length and value of one item whose tag was just read.
  [[nodiscard]] virtual DWORD ReadItem(CInputStream& input, DWORD tag) = 0;
  // Restores the initial content.
  virtual void Clear() = 0;

  [[nodiscard]] DWORD GetSignature() const { return m_signature; }

private:
  DWORD m_signature;
};
