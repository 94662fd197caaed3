// Moving one class stream (a record codec) between a device stream and memory.
#pragma once

#include "src/streams/CClassStream.h"
#include "suite/vormina/VorminaApi.h"

// Encodes the record into its stream (the record's stream id) of the selected class of the
// capability. The codec commits or aborts the device stream itself, so a failure leaves the
// stream's old content. Returns the codec's code.
[[nodiscard]] DWORD comWriteVorStream(HSOURCE source, DWORD capability, const CClassStream& stream);
// Selects the class first; a failing selection is returned without writing.
[[nodiscard]] DWORD comSelectWriteVorStream(HSOURCE source, DWORD capability, DWORD classId,
                                            const CClassStream& stream);
// Loads the record's stream of the selected class and decodes it. When decoding fails
// ("*: Stream processing failed with 0x%08X error...\n") the record's content is freed.
[[nodiscard]] DWORD comReadVorStream(HSOURCE source, DWORD capability, CClassStream& stream);
