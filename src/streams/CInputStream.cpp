/*
 * Lets streams that hold nothing close with success.
 */
#include "src/streams/CInputStream.h"

DWORD CInputStream::Close() { return 0; }
