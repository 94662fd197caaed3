/*
 * Answers the library's class calls from one global Device that a test fills in beforehand and
 * inspects afterwards. The extern "C" functions record themselves before checking the handle, so
 * refused calls are in the list too. Where a failure is planted, it is answered in place of the
 * stored data. Counting the streams and filling the cache run the registered progress callbacks
 * inside the call, so a callback can change the state while a read is under way. The state
 * outlives a test, which is why Reset has to come first.
 */
#include "tests/src/phonebook/fakes/FakeClassDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/win/LastError.h"
#include "src/phonebook/ClassCachedNotification.h"

namespace fake_class {
namespace {

Device g_device;
std::vector<SentMessage> g_sent;

void Record(std::string function, DWORD capability, DWORD id, bool withBuffer = false) {
  g_device.calls.push_back({std::move(function), capability, id, withBuffer});
}

// The map is sorted, so its last key is the highest id: streams 0 and 5 alone give a count of 6,
// and ids 1 to 4 then read as empty streams.
DWORD StreamCount() {
  if (g_device.countOverride) {
    return *g_device.countOverride;
  }
  return g_device.streams.empty() ? 0 : g_device.streams.rbegin()->first + 1;
}

void ReportProgress(DWORD value1, DWORD value2) {
  // A copy: a callback may unregister.
  const auto registrations = g_device.registrations;
  // Erasing from the map being walked would invalidate the iterator. With the copy, a registration
  // removed by an earlier callback is still called in this round.
  for (const auto& [number, registration] : registrations) {
    registration.progress(registration.context, value1, value2, 0, 0, 0);
  }
}

class CFakeSource : public CSource {
public:
  void GetLabel(std::u16string& label) const override { label = u"Fake"; }
  VOR_UNIQUE_ID GetUniqueId() const override { return VOR_UNIQUE_ID{}; }
  DWORD GetState() const override { return 0; }
  // Read from the device at each call, so a number changed by a test shows at once.
  DWORD GetNumber() const override { return g_device.sourceNumber; }
  DWORD GetClasses(DWORD, std::vector<DWORD>& classes) const override {
    classes.clear();
    return 0;
  }
  DWORD TestCapability(DWORD, DWORD* supported) const override {
    *supported = 1;
    return 0;
  }
};
CFakeSource g_source;

LRESULT RecordingSender(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_sent.push_back({window, message, wParam, lParam});
  return 0;
}

}  // namespace

// The name has to match exactly. Stream reads are recorded as "vorReadStream(size)" and
// "vorReadStream(data)", so counting "vorReadStream" gives 0.
std::size_t Device::Count(const std::string& function) const {
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.function == function; }));
}

// Takes the mode from the call's id. Requests that failed and VOR_CACHE_INVALIDATE are listed too,
// since recording comes before the checks.
std::vector<DWORD> Device::CacheModes() const {
  std::vector<DWORD> modes;
  for (const Call& call : calls) {
    if (call.function == "vorCacheControl") {
      modes.push_back(call.id);
    }
  }
  return modes;
}

void Device::SetDWORD(DWORD parameterId, DWORD value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  parameters[parameterId] = bytes;
}

Device& State() { return g_device; }

// Assigning a new Device in place keeps references from State() valid and restarts registration
// numbers at 1. The sender, the main window and the last error live outside it and need their own
// reset.
void Reset() {
  g_device = Device{};
  g_sent.clear();
  SetClassCachedSender(nullptr);
  g_App.SetMainWindow(0);
  SetLastError(0);
}

std::vector<SentMessage>& Sent() { return g_sent; }

void InstallSender() {
  g_sent.clear();
  SetClassCachedSender(&RecordingSender);
}

}  // namespace fake_class

using fake_class::g_device;

extern "C" {

DWORD vorSelectClass(HSOURCE source, DWORD capability, DWORD classId) {
  fake_class::Record("vorSelectClass", capability, classId);
  if (source != g_device.handle) {
    return ERROR_INVALID_HANDLE;
  }
  // A failed selection leaves the class selected before in place.
  if (g_device.selectFailure != 0) {
    return g_device.selectFailure;
  }
  g_device.selectedClass = classId;
  return 0;
}

DWORD vorGetParameter(HSOURCE source, DWORD capability, DWORD parameterId, void* buffer, DWORD* size) {
  fake_class::Record("vorGetParameter", capability, parameterId, buffer != nullptr);
  if (source != g_device.handle) {
    return ERROR_INVALID_HANDLE;
  }
  std::vector<BYTE> value;
  // The count is always computed; a value stored in parameters under this id is not used.
  if (parameterId == SRCPARAM_STREAMCOUNT) {
    // Counting reports progress, as a library that has to ask the phone would.
    fake_class::ReportProgress(1, 2);
    // Answered after the progress report, so callbacks run even when counting fails.
    if (g_device.countFailure != 0) {
      return g_device.countFailure;
    }
    const DWORD count = fake_class::StreamCount();
    value.resize(4);
    std::memcpy(value.data(), &count, 4);
  } else {
    if (auto failure = g_device.parameterFailures.find(parameterId); failure != g_device.parameterFailures.end()) {
      return failure->second;
    }
    auto it = g_device.parameters.find(parameterId);
    if (it == g_device.parameters.end()) {
      return ERROR_UNKNOWN_PROPERTY;
    }
    value = it->second;
  }
  const DWORD valueSize = static_cast<DWORD>(value.size());
  // A null buffer asks for the size only, whatever *size holds.
  if (buffer == nullptr) {
    *size = valueSize;
    return 0;
  }
  if (*size < valueSize) {
    *size = valueSize;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, value.data(), valueSize);
  *size = valueSize;
  return 0;
}

DWORD vorSetParameter(HSOURCE source, DWORD capability, DWORD parameterId, const void* data, DWORD size) {
  fake_class::Record("vorSetParameter", capability, parameterId, data != nullptr);
  if (source != g_device.handle) {
    return ERROR_INVALID_HANDLE;
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  g_device.parameters[parameterId] = std::vector<BYTE>(bytes, bytes + size);
  return 0;
}

DWORD vorReadStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, DWORD, void* buffer,
                    DWORD* size) {
  fake_class::Record(buffer == nullptr ? "vorReadStream(size)" : "vorReadStream(data)", capability, streamId,
                     buffer != nullptr);
  if (source != g_device.handle) {
    return ERROR_INVALID_HANDLE;
  }
  // In the normal modes the first look at a stream fills the cache with the whole class.
  if (g_device.cacheMode != VOR_CACHE_STREAM_BY_STREAM && !g_device.cached) {
    const DWORD count = fake_class::StreamCount();
    fake_class::ReportProgress(0, count);
    // Here callbacks have seen the start but not the end, and cached stays false, so the next read
    // tries the whole pass again.
    if (g_device.cacheFailure != 0) {
      return g_device.cacheFailure;
    }
    fake_class::ReportProgress(count, count);
    g_device.cached = true;
  }
  if (streamId >= fake_class::StreamCount()) {
    return 1168;
  }
  // Size and data failures are kept apart, so a stream can report its size and then fail when its
  // data is read.
  if (buffer == nullptr) {
    if (auto failure = g_device.sizeFailures.find(streamId); failure != g_device.sizeFailures.end()) {
      return failure->second;
    }
  } else if (auto failure = g_device.streamFailures.find(streamId); failure != g_device.streamFailures.end()) {
    return failure->second;
  }
  const auto it = g_device.streams.find(streamId);
  const std::vector<BYTE> empty;
  const std::vector<BYTE>& content = it == g_device.streams.end() ? empty : it->second;
  const DWORD total = static_cast<DWORD>(content.size());
  if (buffer == nullptr) {
    *size = total;
    return 0;
  }
  // The comparison keeps the unsigned subtraction from wrapping. With 10 bytes, offset 8 and room
  // for 4, 2 bytes are copied; from offset 10 on, the read succeeds with 0.
  const DWORD available = offset < total ? total - offset : 0;
  const DWORD n = std::min(*size, available);
  if (n > 0) {
    std::memcpy(buffer, content.data() + offset, n);
  }
  *size = n;
  return 0;
}

DWORD vorCacheControl(HSOURCE source, DWORD capability, DWORD mode) {
  fake_class::Record("vorCacheControl", capability, mode);
  if (source != g_device.handle) {
    return ERROR_INVALID_HANDLE;
  }
  if (auto failure = g_device.cacheControlFailures.find(mode); failure != g_device.cacheControlFailures.end()) {
    return failure->second;
  }
  // Invalidating keeps the mode, and changing the mode keeps the cached state.
  if (mode == VOR_CACHE_INVALIDATE) {
    g_device.cached = false;
  } else {
    g_device.cacheMode = mode;
  }
  return 0;
}

DWORD vorRegisterProgressNotifiaction(HSOURCE source, DWORD operation, VORPROGRESSSTARTPROC,
                                      VORPROGRESSPROC progress, VORPROGRESSENDPROC, void* context) {
  fake_class::Record("vorRegisterProgressNotifiaction", operation, 0);
  // Failure is a return of 0 plus the last error, which is why numbering starts at 1.
  if (source != g_device.handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const DWORD number = g_device.nextRegistration++;
  g_device.registrations[number] = {progress, context};
  return number;
}

void vorUnregisterProgressNotification(HSOURCE, DWORD registration) {
  fake_class::Record("vorUnregisterProgressNotification", 0, registration);
  // Erasing an unknown number does nothing, so unregistering twice is harmless here.
  g_device.registrations.erase(registration);
}

}  // extern "C"

// The object is a static shared by all callers, so none of them may delete it.
CSource* vorGetSourceObject(HSOURCE source) {
  return source == g_device.handle ? &fake_class::g_source : nullptr;
}

CVorApp g_App;
