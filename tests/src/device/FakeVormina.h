// A scriptable stand-in for the device-access and source-cache libraries, linked instead of
// the phone-image library where a test needs answers real images cannot give: a failing
// call, a short read or write, a label that throws. It holds one process-wide state that each
// test resets; every call it answers is recorded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

namespace fake {

// A device stream: its committed content and what was written since the last commit.
struct Stream {
  std::vector<BYTE> content;
  std::map<DWORD, BYTE> pending;  // offset -> byte
  bool hasPending = false;
};

struct Source {
  DWORD id = 0;
  VOR_UNIQUE_ID uniqueId;
  DWORD state = 0;
  std::u16string label;
  // Thrown by GetLabel when set.
  std::function<void()> labelThrows;
  // capability -> value of the capability test (absent: code 50).
  std::map<DWORD, DWORD> capabilities;
  // (capability, parameter id) -> value bytes. Absent parameters answer 1608.
  std::map<std::pair<DWORD, DWORD>, std::vector<BYTE>> parameters;
  // (capability, class, stream id) -> stream.
  std::map<std::tuple<DWORD, DWORD, DWORD>, Stream> streams;
};

// One recorded call: the function's name and its main arguments.
struct Call {
  std::string function;
  DWORD capability = 0;
  DWORD id = 0;      // class, parameter or stream id
  DWORD offset = 0;  // stream offset, cache mode
  DWORD size = 0;
  bool withData = false;
};

struct Device {
  std::map<DWORD, Source> sources;  // by source id
  std::vector<DWORD> listOrder;     // what EnumSources lists (defaults to the map's keys)
  std::map<HSOURCE, DWORD> openHandles;  // handle -> source id
  std::map<std::pair<HSOURCE, DWORD>, DWORD> selected;  // (handle, capability) -> class
  std::vector<Call> calls;

  // Failure injection: a code makes the named function fail with it.
  std::map<std::string, DWORD> failures;
  // (capability, parameter id) -> code returned by vorGetParameter / vorSetParameter.
  std::map<std::pair<DWORD, DWORD>, DWORD> parameterFailures;
  // Reads deliver this many bytes fewer than asked (never below 0).
  DWORD readShortBy = 0;
  // Reads claim this many bytes more than they were given room for.
  DWORD readClaimsExtra = 0;
  // Writes take this many bytes fewer than asked.
  DWORD writeShortBy = 0;
  HSOURCE nextHandle = 0x5000;
  DWORD enumCode = 0;

  Source& AddSource(DWORD id);
  // The stream of the class that is selected for the capability on the handle.
  Stream* SelectedStream(HSOURCE handle, DWORD capability, DWORD streamId);
  std::size_t CountCalls(const std::string& function) const;
  void SetDWORD(DWORD sourceId, DWORD capability, DWORD parameterId, DWORD value);
};

// The state behind every faked function; Reset before each test.
Device& State();
void Reset();

}  // namespace fake
