// The contract between the device-access library and a device provider.
//
// A provider (phone images, modems, ...) serves data sources; every vor* and fs* function
// finds the source behind a handle and asks it, so the callers of the library never know
// which provider they talk to. The library itself keeps what is the same for every device:
// handles, the selected class of each capability, stream writes until their commit, cache
// modes, progress registrations, the stop request and the delivery of source notifications.
//
// Every operation returns 0 or a code and never throws out of the library (the exported
// functions catch what slips through). A device answers what it cannot do with a code of its
// own choosing, never with success:
//   - ERROR_NOT_SUPPORTED (50) for an operation it does not have (files on a modem);
//   - VOR_E_UNSUPPORTED_PARAM (1608) for a parameter it does not know;
//   - VOR_E_NO_SUCH_CLASS (11004) for a class it does not have;
//   - VOR_E_NO_SUCH_SOURCE (55) once the device behind the source has gone (a modem that
//     left the bus); the source stays registered under its id and works again when the
//     device comes back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/IDeviceFiles.h"
#include "suite/vormina/SourceCache.h"

class CSourceHandle;

// What one open handle holds of a device. The library calls it with the handle's lock held,
// so one thread at a time; `handle` gives the handle's shared state (cache modes, progress,
// the stop request). A session lives until its handle is closed.
class IDeviceSession {
public:
  virtual ~IDeviceSession() = default;

  // A parameter: of the class `classId` of `capability`, or of the source itself when
  // classId is SRCCLASS_GLOBAL (no class selected, or capability CAPABILITY_GLOBAL). The
  // source properties the library answers itself (label, icon, parent) never get here.
  // 1608 when there is no such parameter.
  [[nodiscard]] virtual DWORD GetParameter(CSourceHandle& handle, DWORD capability, DWORD classId,
                                           DWORD parameterId, std::vector<BYTE>& value) = 0;
  // Stores a parameter (same addressing). ERROR_ACCESS_DENIED for one the device computes.
  [[nodiscard]] virtual DWORD SetParameter(CSourceHandle& handle, DWORD capability, DWORD classId,
                                           DWORD parameterId, const void* data, DWORD size) = 0;

  // The number of streams of a class (SRCPARAM_STREAMCOUNT).
  [[nodiscard]] virtual DWORD StreamCount(CSourceHandle& handle, DWORD capability, DWORD classId,
                                          DWORD* count) = 0;
  // The whole content of one stream: *content and *size point into scratch or into the
  // session's own memory, valid until the next call on the handle. VOR_E_NO_SUCH_STREAM past
  // the class's streams; 11006 when the handle's stop request was taken meanwhile.
  [[nodiscard]] virtual DWORD ReadStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                         std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) = 0;
  // Makes `data` the content of a stream, or, for a class that is the device's behaviour
  // (call commands, USSD requests, messages to send), does what the record asks and returns
  // its result: a refused command is a code, never 0. On failure nothing has changed and the
  // caller still holds the data.
  [[nodiscard]] virtual DWORD CommitStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                           const std::vector<BYTE>& data) = 0;
  // Forgets what the session keeps of a capability's classes (vorCacheControl).
  virtual void DropCache(DWORD capability) { (void)capability; }
  // The handle is being closed (vorCloseSource): what waits for more writes is given up now.
  // The session may still be destroyed later.
  virtual void Close() {}
};

// An application file to install, already read and recognised by the library.
struct SDeviceApplication {
  std::string name;  // file name without folders
  std::string kind;  // "jar" or "jad"
  std::vector<BYTE> content;
  DWORD values[4] = {};  // the caller's install values, passed through
};

// One data source of a provider: the cache library's source object (label, unique id,
// state, number, classes, capabilities) plus what the library needs to serve its handles.
// One object per source id for the life of the process: pointers handed out by
// vorGetSourceObject never dangle, also after the device has gone.
class IDeviceSource : public CSource, public std::enable_shared_from_this<IDeviceSource> {
public:
  // The provider's short name ("image", "modem").
  virtual const char* ProviderName() const = 0;
  // False once the device has gone; vorOpenSource then answers 55.
  virtual bool IsAvailable() const = 0;
  virtual bool HasClass(DWORD classId) const = 0;
  // SRCPROP_STATUS and SRCPROP_PLATFORM.
  virtual DWORD Status() const = 0;
  virtual DWORD Platform() const = 0;
  // The source id of the parent source (a SIM's phone), 0 when there is none.
  virtual DWORD ParentSourceId() const { return 0; }

  // A session for a handle being opened.
  [[nodiscard]] virtual DWORD OpenSession(std::unique_ptr<IDeviceSession>* session) = 0;
  // The device's file system; ERROR_NOT_SUPPORTED when it has none.
  [[nodiscard]] virtual DWORD OpenFiles(std::unique_ptr<IDeviceFiles>* files) {
    (void)files;
    return ERROR_NOT_SUPPORTED;
  }
  // Installs an application; ERROR_NOT_SUPPORTED when the device takes none.
  [[nodiscard]] virtual DWORD InstallApplication(const SDeviceApplication& application) {
    (void)application;
    return ERROR_NOT_SUPPORTED;
  }
  // Installs an application file by its PC path, for a device whose installer takes the file
  // itself and tells its kind on its own (an Android package through adb). The default,
  // ERROR_CALL_NOT_IMPLEMENTED, makes the library read and recognise the file and call
  // InstallApplication instead.
  [[nodiscard]] virtual DWORD InstallApplicationFile(const std::string& path) {
    (void)path;
    return ERROR_CALL_NOT_IMPLEMENTED;
  }
};
