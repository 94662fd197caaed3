/*
 * Answers the device and source-cache calls from one in-memory Device that a test fills, scripts
 * with failures and inspects afterwards. A handle leads to a source id, and the handle with a
 * capability leads to the selected class, so a stream is reachable only after an open and a
 * select. Written bytes wait as pending until a call without data commits or aborts them.
 * Functions that record their call do so before any check, so refused calls are counted too. Reset
 * puts back the state that all of this shares.
 */
#include "tests/src/device/FakeVormina.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/win/LastError.h"

namespace fake {
namespace {

Device g_device;

// Null both for a handle that is not open and for an open handle whose source is no longer in the
// map.
Source* SourceOf(HSOURCE handle) {
  auto open = g_device.openHandles.find(handle);
  if (open == g_device.openHandles.end()) {
    return nullptr;
  }
  auto source = g_device.sources.find(open->second);
  return source == g_device.sources.end() ? nullptr : &source->second;
}

// An entry is not used up: the failure repeats until the test removes it. Stream functions look up
// names with a suffix such as "(size)" or "(commit)", while plain "vorWriteStream" affects data
// writes alone. A stored code of 0 means no failure.
DWORD Injected(const std::string& function) {
  auto it = g_device.failures.find(function);
  return it == g_device.failures.end() ? 0 : it->second;
}

// The failure the test injected for one parameter of a class, or 0.
DWORD ParameterFailure(DWORD capability, DWORD parameterId) {
  auto failure = g_device.parameterFailures.find({capability, parameterId});
  return failure == g_device.parameterFailures.end() ? 0 : failure->second;
}

void Record(std::string function, DWORD capability = 0, DWORD id = 0, DWORD offset = 0, DWORD size = 0,
            bool withData = false) {
  g_device.calls.push_back({std::move(function), capability, id, offset, size, withData});
}

// The source object of the cache library over a fake source.
class CFakeSource : public CSource {
public:
  // Keeps just the id. Label, unique id, state and capabilities are looked up on each call, so
  // later changes by the test show at once, and a source missing from the map makes at() throw
  // std::out_of_range.
  explicit CFakeSource(DWORD id) : m_id(id) {}
  void GetLabel(std::u16string& label) const override {
    const Source& source = g_device.sources.at(m_id);
    // Runs before the assignment, so when it throws the caller's label is unchanged.
    if (source.labelThrows) {
      source.labelThrows();
    }
    label = source.label;
  }
  VOR_UNIQUE_ID GetUniqueId() const override { return g_device.sources.at(m_id).uniqueId; }
  DWORD GetState() const override { return g_device.sources.at(m_id).state; }
  DWORD GetNumber() const override { return m_id; }
  DWORD GetClasses(DWORD, std::vector<DWORD>& classes) const override {
    classes.clear();
    return 0;
  }
  DWORD TestCapability(DWORD capability, DWORD* supported) const override {
    Record("CSource::TestCapability", capability);
    const auto& capabilities = g_device.sources.at(m_id).capabilities;
    auto it = capabilities.find(capability);
    // Differs from vorTestCapability for a capability that is absent: this one returns an error
    // and leaves *supported alone, while that one returns 0 and stores 0.
    if (it == capabilities.end()) {
      return ERROR_NOT_SUPPORTED;
    }
    *supported = it->second;
    return 0;
  }

private:
  DWORD m_id;
};

// Owns one object per source id, so repeated lookups give the same pointer until Reset.
std::map<DWORD, std::unique_ptr<CFakeSource>> g_objects;

}  // namespace

// Adding an id twice returns the existing source with its contents. The reference stays valid
// while other sources are added, because map nodes do not move.
Source& Device::AddSource(DWORD id) {
  Source& source = sources[id];
  source.id = id;
  return source;
}

// Null when the handle is not open or no class is selected for the capability. Otherwise a missing
// stream is created empty, so reading one that was never written gives size 0 and no error.
Stream* Device::SelectedStream(HSOURCE handle, DWORD capability, DWORD streamId) {
  Source* source = SourceOf(handle);
  auto selection = selected.find({handle, capability});
  if (source == nullptr || selection == selected.end()) {
    return nullptr;
  }
  return &source->streams[{capability, selection->second, streamId}];
}

std::size_t Device::CountCalls(const std::string& function) const {
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.function == function; }));
}

void Device::SetDWORD(DWORD sourceId, DWORD capability, DWORD parameterId, DWORD value) {
  // Stored as the value's 4 raw bytes in host order, the form in which vorGetParameter copies them
  // out.
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  sources.at(sourceId).parameters[{capability, parameterId}] = bytes;
}

Device& State() { return g_device; }

void Reset() {
  // A new Device also restarts the handle numbers and drops all injected failures. The source
  // objects live outside it and are cleared separately, which ends the life of every pointer
  // vorGetSourceObject gave out.
  g_device = Device{};
  g_objects.clear();
  SetLastError(0);
}

}  // namespace fake

using fake::g_device;

extern "C" {

DWORD vorOpenSource(HSOURCE* source, DWORD sourceId) {
  fake::Record("vorOpenSource", 0, sourceId);
  if (DWORD code = fake::Injected("vorOpenSource")) {
    return code;
  }
  if (g_device.sources.count(sourceId) == 0) {
    return ERROR_FILE_NOT_FOUND;
  }
  *source = g_device.nextHandle++;
  g_device.openHandles[*source] = sourceId;
  return 0;
}

DWORD vorCloseSource(HSOURCE source) {
  fake::Record("vorCloseSource", 0, source);
  // The handle is erased before the injected code is looked up, so a close made to fail has still
  // closed it, and a second close gives ERROR_INVALID_HANDLE.
  if (g_device.openHandles.erase(source) == 0) {
    return ERROR_INVALID_HANDLE;
  }
  return fake::Injected("vorCloseSource");
}

DWORD vorDuplicateHandle(HSOURCE source, HSOURCE* duplicate) {
  auto it = g_device.openHandles.find(source);
  if (it == g_device.openHandles.end()) {
    return ERROR_INVALID_HANDLE;
  }
  *duplicate = g_device.nextHandle++;
  // The duplicate shares the source but not the class selections, which are kept per handle, so it
  // needs its own vorSelectClass.
  g_device.openHandles[*duplicate] = it->second;
  return 0;
}

BOOL vorIsSource(HSOURCE source) { return fake::SourceOf(source) != nullptr ? TRUE : FALSE; }

DWORD vorSelectClass(HSOURCE source, DWORD capability, DWORD classId) {
  fake::Record("vorSelectClass", capability, classId);
  if (fake::SourceOf(source) == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (DWORD code = fake::Injected("vorSelectClass")) {
    return code;
  }
  // Replaces the class for this capability on this handle; selections for other capabilities stay.
  g_device.selected[{source, capability}] = classId;
  return 0;
}

DWORD vorTestCapability(HSOURCE source, DWORD capability, DWORD* supported) {
  fake::Record("vorTestCapability", capability);
  fake::Source* object = fake::SourceOf(source);
  if (object == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (DWORD code = fake::Injected("vorTestCapability")) {
    return code;
  }
  auto it = object->capabilities.find(capability);
  *supported = it == object->capabilities.end() ? 0 : it->second;
  return 0;
}

DWORD vorGetParameter(HSOURCE source, DWORD capability, DWORD parameterId, void* buffer, DWORD* size) {
  fake::Record("vorGetParameter", capability, parameterId, 0, *size, buffer != nullptr);
  fake::Source* object = fake::SourceOf(source);
  if (object == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (const DWORD failure = fake::ParameterFailure(capability, parameterId)) {
    return failure;
  }
  auto it = object->parameters.find({capability, parameterId});
  if (it == object->parameters.end()) {
    return ERROR_UNKNOWN_PROPERTY;
  }
  const DWORD valueSize = static_cast<DWORD>(it->second.size());
  if (buffer == nullptr) {
    *size = valueSize;
    return 0;
  }
  // Nothing is copied into a buffer that is too small, but the needed size is returned: for a
  // 4-byte value and *size 2, the caller gets ERROR_INSUFFICIENT_BUFFER and 4.
  if (*size < valueSize) {
    *size = valueSize;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, it->second.data(), valueSize);
  *size = valueSize;
  return 0;
}

DWORD vorSetParameter(HSOURCE source, DWORD capability, DWORD parameterId, const void* data, DWORD size) {
  fake::Record("vorSetParameter", capability, parameterId, 0, size, data != nullptr);
  fake::Source* object = fake::SourceOf(source);
  if (object == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (const DWORD failure = fake::ParameterFailure(capability, parameterId)) {
    return failure;
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // Replaces the whole value, so its size may change, and creates the parameter if the source had
  // none.
  object->parameters[{capability, parameterId}] = std::vector<BYTE>(bytes, bytes + size);
  return 0;
}

DWORD vorReadStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, DWORD reserved,
                    void* buffer, DWORD* size) {
  fake::Record(buffer == nullptr ? "vorReadStream(size)" : "vorReadStream(data)", capability, streamId, offset,
               *size, buffer != nullptr);
  fake::Stream* stream = g_device.SelectedStream(source, capability, streamId);
  if (stream == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (DWORD code = fake::Injected(buffer == nullptr ? "vorReadStream(size)" : "vorReadStream(data)")) {
    return code;
  }
  const DWORD total = static_cast<DWORD>(stream->content.size());
  if (buffer == nullptr) {
    *size = total;
    return 0;
  }
  // The test keeps the unsigned subtraction from wrapping: offset 130 in a stream of 128 bytes
  // gives 0 available, not a huge number. The shortening two lines below is guarded in the same
  // way.
  DWORD available = offset < total ? total - offset : 0;
  DWORD n = std::min(*size, available);
  n = n > g_device.readShortBy ? n - g_device.readShortBy : 0;
  // With nothing to copy, the offset may lie beyond the content, so no pointer is formed from it.
  if (n > 0) {
    std::memcpy(buffer, stream->content.data() + offset, n);
  }
  *size = n + g_device.readClaimsExtra;
  return 0;
}

DWORD vorWriteStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, const void* data,
                     DWORD* size) {
  fake::Record("vorWriteStream", capability, streamId, offset, *size, data != nullptr);
  fake::Stream* stream = g_device.SelectedStream(source, capability, streamId);
  if (stream == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  // A call without data is a control call: the abort offset discards, any other offset commits.
  if (data == nullptr) {
    if (offset == VOR_STREAM_ABORT_OFFSET) {
      // An injected abort failure is returned after the pending bytes are gone, whereas an
      // injected commit failure returns early and keeps them.
      stream->pending.clear();
      stream->hasPending = false;
      return fake::Injected("vorWriteStream(abort)");
    }
    if (DWORD code = fake::Injected("vorWriteStream(commit)")) {
      return code;
    }
    // Built from nothing, so a commit replaces the old content instead of patching it. Gaps become
    // zeros: bytes pending at offsets 0 and 4 give 5 bytes with zeros at 1 to 3. With nothing
    // pending, the stream becomes empty.
    std::vector<BYTE> content;
    for (const auto& [at, byte] : stream->pending) {
      if (content.size() <= at) {
        content.resize(at + 1);
      }
      content[at] = byte;
    }
    stream->content = std::move(content);
    stream->pending.clear();
    stream->hasPending = false;
    return 0;
  }
  if (DWORD code = fake::Injected("vorWriteStream")) {
    return code;
  }
  // A shortened write still returns 0 and reports the reduced count through *size; 8 bytes with
  // writeShortBy 3 store 5.
  const DWORD n = *size > g_device.writeShortBy ? *size - g_device.writeShortBy : 0;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  for (DWORD i = 0; i < n; ++i) {
    // Writing an offset again before the commit replaces the earlier byte.
    stream->pending[offset + i] = bytes[i];
  }
  stream->hasPending = true;
  *size = n;
  return 0;
}

DWORD vorCacheControl(HSOURCE source, DWORD capability, DWORD mode) {
  // The mode is recorded in the call's offset field.
  fake::Record("vorCacheControl", capability, 0, mode);
  if (fake::SourceOf(source) == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  return fake::Injected("vorCacheControl");
}

}  // extern "C"

CSource* vorGetSourceObject(HSOURCE source) {
  auto open = g_device.openHandles.find(source);
  if (open == g_device.openHandles.end()) {
    return nullptr;
  }
  // Keyed by source id, not by handle, so all handles on one source share an object.
  auto& object = fake::g_objects[open->second];
  if (!object) {
    object = std::make_unique<fake::CFakeSource>(open->second);
  }
  return object.get();
}

DWORD CSourceStorage::EnumSources(std::vector<DWORD>& sourceIds, DWORD mask) const {
  fake::Record("EnumSources", 0, mask);
  // Returns before the list is cleared, so on failure the caller's ids stay as they were.
  if (g_device.enumCode != 0) {
    return g_device.enumCode;
  }
  sourceIds.clear();
  // A scripted order is returned as it stands, even with ids that have no source. Without one, ids
  // come in ascending order from the map. The mask is recorded but filters nothing.
  if (!g_device.listOrder.empty()) {
    sourceIds = g_device.listOrder;
    return 0;
  }
  for (const auto& [id, source] : g_device.sources) {
    sourceIds.push_back(id);
  }
  return 0;
}

CSourceStorage g_SourceStorage;
CVorApp g_App;
