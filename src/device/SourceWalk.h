// Walking the available data sources: every caller that works on "all phones" does it this
// way, so that one source that fails does not hide the others.
#pragma once

#include <functional>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/device/CVorDataSource.h"

// Called with each source that opened. It applies its own tests (SourceTests.h), does its
// work and returns a code: a non-zero code is kept as the walk's result and the walk goes on,
// except 11006 (cancelled), which ends the walk at once. The source is closed after the call;
// a visitor that keeps it takes the handle with Detach.
using SourceVisitor = std::function<DWORD(DWORD sourceId, CVorDataSource& source)>;

// Visits the given ids in order. Each is opened, visited and closed before the next; an id
// that does not open is logged ("Unable to open 0x%08X data source, error 0x%08X"), its code
// kept as the result, and the walk goes on. Returns the last failure met, else 0.
[[nodiscard]] DWORD WalkSources(const std::vector<DWORD>& sourceIds, const SourceVisitor& visit);

// Lists every available source (CVorDataSource::EnumSources, mask 0xFFFFFFFF) and walks them.
// A failing list is returned unlogged and nothing is visited, so that the caller logs it in
// its own words.
[[nodiscard]] DWORD WalkAllSources(const SourceVisitor& visit);
