// The device-access library: data sources, their classes, streams and parameters.
//
// Every function returns a 32-bit code (0 success) unless said otherwise, and rejects a
// handle it did not hand out (ERROR_INVALID_HANDLE). A handle's selected class is shared
// state: a caller that selects and then reads or writes must not let another thread select
// a different class on the same handle in between.
#pragma once

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

// An opened data source (phone, SIM, stored backup). 0 is none.
using HSOURCE = DWORD;

extern "C" {

DWORD vorOpenSource(HSOURCE* source, DWORD sourceId);
DWORD vorCloseSource(HSOURCE source);
// The second handle stays valid after the first is closed.
DWORD vorDuplicateHandle(HSOURCE source, HSOURCE* duplicate);
BOOL vorIsSource(HSOURCE source);

// Later stream and parameter calls of that capability address that class.
DWORD vorSelectClass(HSOURCE source, DWORD capability, DWORD classId);
// 0 and a non-zero *supported when the source has the capability.
DWORD vorTestCapability(HSOURCE source, DWORD capability, DWORD* supported);

// With a null buffer only *size is set (the value's byte size). 1608 for an unsupported
// parameter; ERROR_INSUFFICIENT_BUFFER (with *size set) when the buffer is too small.
DWORD vorGetParameter(HSOURCE source, DWORD capability, DWORD parameterId, void* buffer, DWORD* size);
DWORD vorSetParameter(HSOURCE source, DWORD capability, DWORD parameterId, const void* data, DWORD size);

// With a null buffer: *size becomes the stream's whole size. With a buffer: reads up to *size
// bytes from offset and sets *size to the bytes read. `reserved` is 0.
DWORD vorReadStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, DWORD reserved,
                    void* buffer, DWORD* size);
// Writes *size bytes at offset into the stream's pending content and sets *size to the bytes
// written. Data null with offset 0 commits the pending content (it becomes the stream's
// content at once, atomically); data null with offset 0xFFFFFFFF discards it.
DWORD vorWriteStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, const void* data,
                     DWORD* size);
inline constexpr DWORD VOR_STREAM_ABORT_OFFSET = 0xFFFFFFFFu;

// Modes: VOR_CACHE_* of VorIds.h.
DWORD vorCacheControl(HSOURCE source, DWORD capability, DWORD mode);

// Source notifications arrive on the library's own notification thread. The callback gets
// the source, the capability, the class, the registered context and the event number
// (VOR_EVENT_*); it returns 0 or a code when it cannot act.
using VORSOURCENOTIFYPROC = DWORD (*)(HSOURCE source, DWORD capability, DWORD classId, void* context,
                                      DWORD event);
// A registration number, 0 on failure (GetLastError then holds the code).
DWORD vorRegisterSourceNotification(HSOURCE source, DWORD reserved, DWORD capability, DWORD classId,
                                    VORSOURCENOTIFYPROC callback, void* context, LPCWSTR tag);
DWORD vorUnregisterSourceNotification(HSOURCE source, DWORD registration);

// Progress of long operations on a handle (counting streams, caching a class). Start and end
// get (context, operation); progress gets the context and five values, of which the first is
// the position; callers pass the values on without reading the rest. Callbacks run on the
// thread that runs the operation.
using VORPROGRESSSTARTPROC = void (*)(void* context, DWORD operation);
using VORPROGRESSPROC = void (*)(void* context, DWORD value1, DWORD value2, DWORD value3, DWORD value4,
                                 DWORD value5);
using VORPROGRESSENDPROC = void (*)(void* context, DWORD operation);
// Operation numbers (the capability's class operations).
inline constexpr DWORD VOR_OPERATION_ANY = 0;
DWORD vorRegisterProgressNotifiaction(HSOURCE source, DWORD operation, VORPROGRESSSTARTPROC start,
                                      VORPROGRESSPROC progress, VORPROGRESSENDPROC end, void* context);
void vorUnregisterProgressNotification(HSOURCE source, DWORD registration);

// Asks the library to abort the operation running on the handle; it ends with 11006.
DWORD vorTerminateSourceOp(HSOURCE source);

// Kind 0: the text of an error code; kind 101: the name of a class. length in characters,
// the text is always terminated.
DWORD vorGetItemTextW(DWORD kind, DWORD identifier, WCHAR* buffer, DWORD length);
// Kind 104: the icon of a phonebook part type. The icon belongs to the caller (DestroyIcon).
DWORD vorGetItemIcon(DWORD kind, DWORD identifier, HICON* icon, DWORD reserved);
// FP_FIRSTNAME (4 bytes), FP_PARAM6 (1 byte).
DWORD vorGetFrameworkParam(DWORD parameter, void* buffer, DWORD size);

// Query of a host folder window. size must be 72; with mask 16 the folder's window handle is
// returned in `window` (byte offset 48 in the 32-bit layout).
struct VORFOLDERINFO {
  DWORD size;
  DWORD mask;
  DWORD reserved[10];
  HWND window;
  DWORD reserved2[5];
};
static_assert(sizeof(VORFOLDERINFO) == 72);
static_assert(offsetof(VORFOLDERINFO, window) == 48);
inline constexpr DWORD VORFOLDERINFO_WINDOW = 16;
DWORD vorGetFolderW(DWORD folder, VORFOLDERINFO* info);

// A message box with the Windows button and icon sets (MB_* of WinTypes.h). Returns the button
// pressed (IDOK, IDYES, IDNO, ...). MB_VOR_HELPLINK in type shows helpLink with the box.
int vorMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR helpLink);
HWND vorGetActiveWnd();

}  // extern "C"
