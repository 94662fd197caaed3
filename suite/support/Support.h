// The support library's free functions that the module calls.
//
// Texts returned "newly allocated" are released by the caller with free(); "owned by the
// library" texts live until the process ends.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/support/EventLog.h"

// Called immediately before a worker thread is ended by force; logs and lets the host know.
void basInvokeTerminateHandler();

// Waits for a thread (a kernel thread handle) without limit, then closes its handle. The name
// only appears in log lines; null is allowed.
void basStopThread(HANDLE thread, LPCWSTR threadName);

// Plays the suite's sound of that number (7 is the dial tone). Silent where no sound exists.
void basPlaySound(UINT soundNumber);

// Locale charset <-> UTF-16 copies, newly allocated; null when out of memory or when the text
// cannot be converted (the last error then says which: 8 or 1113).
WCHAR* basString2Wide(const char* text);
char* basString2Ansi(LPCWSTR text);

// The suite's temporary folder (created on first use), owned by the library.
LPCWSTR basGetTempPath();
// folder + '/' + name, newly allocated; null when out of memory.
WCHAR* basCreatePath(LPCWSTR folder, LPCWSTR name);
// The program folder (where the host and its libraries are), owned by the library.
LPCWSTR basGetProgramPath();
// The application's display name (replaces "%APPNAME%" in messages). Argument: 0.
LPCWSTR basGetFullAppName(int which);
// 16-bit language id of the user interface (1029 Czech, 1033 English).
WORD basGetLanguage();
// A COM-style result as a 32-bit error code; defaultCode when it carries none.
DWORD basHRESULT2DWORD(HRESULT result, DWORD defaultCode);
// Pins a loaded module for the life of a task; non-zero when pinned.
BOOL basReferenceLibrary(HINSTANCE module);
void basReleaseLibrary(HINSTANCE module);

// time_t (seconds since 1970, local time zone) formatted with strftime-style "%x", "%X" or
// "%x %X" in the user's locale, into at most bufferLength characters with terminator.
// Returns the characters written, 0 on failure.
std::size_t basTime2StringW(std::int64_t time, LPCWSTR format, WCHAR* buffer, std::size_t bufferLength);
// Locale charset -> UTF-16, as a value.
std::u16string basA2U(const std::string& text);

// Text conversions of the string utilities.
std::u16string Utf8ToUCS2(const std::string& text);
std::string UCS2ToUtf8(const std::u16string& text);
std::string BEUCS2ToUtf8(const std::string& bigEndianUcs2);
// Latin letters with diacritics become their base letters; *changed tells whether any did.
std::u16string RemoveDiacritics(const std::u16string& text, bool* changed = nullptr);
