// One device stream read whole into memory, then decoded from there.
#pragma once

#include "src/streams/CInputMemStream.h"
#include "src/streams/CMemBuffer.h"
#include "suite/vormina/VorminaApi.h"

class CInputVorStream : public CInputMemStream {
public:
  // Frees the buffer; reads after it deliver nothing.
  DWORD Close() override;
  // Read, Skip and GetRemaining are the memory stream's, over the loaded content.

  // Loads stream `streamId` (its low 16 bits) of the selected class of the capability with
  // two device calls: its size, then its content. A device that delivers fewer bytes than
  // it announced gives a shorter stream; the decoder then finds the data missing. On failure
  // the stream is empty and the code is returned after one log line.
  [[nodiscard]] virtual DWORD Open(HSOURCE source, DWORD capability, DWORD streamId);

private:
  CMemBuffer m_buffer;
};
