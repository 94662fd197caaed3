/*
 * Supplies do-nothing defaults that report success for sinks with nothing to finish.
 */
#include "src/streams/COutputStream.h"

DWORD COutputStream::Close() { return 0; }
DWORD COutputStream::Commit() { return 0; }
DWORD COutputStream::Abort() { return 0; }
