// The support library's free functions that the module calls.
//
// Texts returned "newly allocated" are released by the caller with free(); "owned by the
// library" texts live until the process ends.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/support/EventLog.h"

// Called immediately before a worker thread is ended by force; logs (level 3) and lets the
// host know through the handler below.
void basInvokeTerminateHandler();
// Host hook for basInvokeTerminateHandler, called on the thread that is about to end the
// worker; null removes it. Whatever it throws is caught and logged.
using TerminateHandler = void (*)();
void basSetTerminateHandler(TerminateHandler handler);

// Waits for a thread (a kernel thread handle) without limit, then closes its handle. The name
// only appears in log lines; null is allowed.
void basStopThread(HANDLE thread, LPCWSTR threadName);

// Plays the suite's sound of that number (7 is the dial tone). Silent where no sound exists:
// this build has no audio output, so the request is only logged (level 6).
void basPlaySound(UINT soundNumber);

// Locale charset <-> UTF-16 copies, newly allocated; null when out of memory or when the text
// cannot be converted (the last error then says which: 8 or 1113).
WCHAR* basString2Wide(const char* text);
char* basString2Ansi(LPCWSTR text);

// The suite's temporary folder, owned by the library: $TMPDIR (or /tmp) + "/vorshell-<uid>",
// private to the user (0700), created on first use and again when it was removed. A folder of
// that name that is not safely ours (another owner, a link) is never used; a fresh private
// one is made instead. No trailing '/'.
LPCWSTR basGetTempPath();
// folder + '/' + name, newly allocated; null when out of memory (8) or when name is empty,
// "." or ".." (123). The name is one path component: a '/' in it becomes '_'.
WCHAR* basCreatePath(LPCWSTR folder, LPCWSTR name);
// The program folder (where the program's pictures and sample phones are), owned by the
// library, without a trailing '/': share/vorshell of an installed program, else the folder of
// the running executable (the build tree keeps everything in bin/).
LPCWSTR basGetProgramPath();
// The application's display name (replaces "%APPNAME%" in messages): the setting "AppName",
// "vorShell" by default, read once. Argument: 0.
LPCWSTR basGetFullAppName(int which);
// 16-bit language id of the user interface (1029 Czech, 1033 English).
WORD basGetLanguage();
// A COM-style result as a 32-bit error code: 0 for S_OK, the code of a failure of facility
// Win32 (0x8007xxxx), defaultCode for everything else.
DWORD basHRESULT2DWORD(HRESULT result, DWORD defaultCode);
// The handle of the loaded shared object (or the executable) that holds `address`; the same
// object always gets the same handle. 0 when the address is in no loaded object.
HINSTANCE basModuleFromAddress(const void* address);
// Pins a loaded module for the life of a task; non-zero when pinned. A pinned module stays
// loaded until the process ends, because a task's last release may still run inside its
// code. basReleaseLibrary drops one reference.
BOOL basReferenceLibrary(HINSTANCE module);
void basReleaseLibrary(HINSTANCE module);

// time_t (seconds since 1970, local time zone) formatted with strftime-style "%x", "%X" or
// "%x %X" in the user's locale, into at most bufferLength characters with terminator.
// Returns the characters written, 0 on failure (also when the text would not fit: it is never
// cut; the last error then is 122).
std::size_t basTime2StringW(std::int64_t time, LPCWSTR format, WCHAR* buffer, std::size_t bufferLength);
// Locale charset -> UTF-16, as a value; bytes that do not convert become U+FFFD.
std::u16string basA2U(const std::string& text);

// Text conversions of the string utilities. Malformed input becomes U+FFFD (an odd last byte
// of a big-endian text too); they never fail.
std::u16string Utf8ToUCS2(const std::string& text);
std::string UCS2ToUtf8(const std::u16string& text);
std::string BEUCS2ToUtf8(const std::string& bigEndianUcs2);
// Latin letters with diacritics (Latin-1 and Latin Extended-A, e.g. Czech) become their base
// letters and combining accents (U+0300..U+036F) are dropped; letters of their own (Æ, ß, Œ)
// stay. *changed tells whether anything changed.
std::u16string RemoveDiacritics(const std::u16string& text, bool* changed = nullptr);
