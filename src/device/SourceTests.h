// Questions the dialogs ask about an opened data source before they use it. None of them
// logs: a source that does not qualify is skipped quietly.
#pragma once

#include "platform/win/WinTypes.h"
#include "src/device/CVorDataSource.h"

// The cache library's capability test answers 0 with a non-zero value.
bool HasCapability(const CVorDataSource& source, DWORD capability);
// GetSourceKind of the source's unique id; SOURCE_KIND_NONE when the holder has no source.
DWORD GetSourceKind(const CVorDataSource& source);
// State bit 0 of the cache library's source: the source is busy or disconnected. A holder
// without a source counts as unavailable.
bool IsSourceUnavailable(const CVorDataSource& source);

// A source that can place calls: a phone (kind 1), available, with the call capability.
bool IsCallableSource(const CVorDataSource& source);
// The same for a source id: opens the source for the test and closes it again. A source that
// does not open does not qualify (its failure is logged by the open).
bool IsCallableSource(DWORD sourceId);
