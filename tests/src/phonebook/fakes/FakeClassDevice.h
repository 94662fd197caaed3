// A stand-in for the device-access library's class calls (select, parameters, streams, cache
// control and progress notifications), linked instead of the phone-image library where a test
// needs a failing stream, a failing cache or a cancelled read. One process-wide state that
// each test resets; every call is recorded in order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

namespace fake_class {

struct Call {
  std::string function;
  DWORD capability = 0;
  DWORD id = 0;  // class, parameter, stream or cache mode
  bool withBuffer = false;
};

struct Device {
  HSOURCE handle = 0x7100;
  DWORD sourceNumber = 42;  // what the source object behind the handle reports
  DWORD capability = CAPABILITY_PHONEBOOK;
  DWORD selectedClass = 0;
  // The streams of the selected class by stream id; the count is one past the highest id
  // unless countOverride says otherwise.
  std::map<DWORD, std::vector<BYTE>> streams;
  std::optional<DWORD> countOverride;
  // Parameters of the class by id (4-byte values unless set otherwise). Absent: 1608.
  std::map<DWORD, std::vector<BYTE>> parameters;
  std::map<DWORD, DWORD> parameterFailures;

  // Failure injection.
  DWORD selectFailure = 0;
  DWORD countFailure = 0;
  DWORD cacheFailure = 0;       // the whole-class cache read in the normal modes
  std::map<DWORD, DWORD> cacheControlFailures;  // by mode
  std::map<DWORD, DWORD> streamFailures;        // data read of a stream, by id
  std::map<DWORD, DWORD> sizeFailures;          // size read of a stream, by id

  // Cache state: the class has been read into the cache in one pass.
  DWORD cacheMode = VOR_CACHE_NORMAL;
  bool cached = false;

  // Progress registrations: number -> (callback, context).
  struct Registration {
    VORPROGRESSPROC progress = nullptr;
    void* context = nullptr;
  };
  std::map<DWORD, Registration> registrations;
  DWORD nextRegistration = 1;

  std::vector<Call> calls;

  std::size_t Count(const std::string& function) const;
  // The cache modes set, in order.
  std::vector<DWORD> CacheModes() const;
  void SetDWORD(DWORD parameterId, DWORD value);
};

Device& State();
void Reset();

// What the host's main window received through the sender installed by InstallSender.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<SentMessage>& Sent();
// Installs a sender that records into Sent() (and clears it).
void InstallSender();

}  // namespace fake_class
