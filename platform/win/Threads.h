// Threads with exit codes.
//
// A thread is a kernel handle: it is signalled when the thread ends and keeps its exit code
// until the handle is closed. Linux cannot kill a thread safely, so TerminateThread abandons
// it in the closest sound form: it is asked to stop (ThreadStopRequested turns true on it),
// its exit code reads the given code at once, the handle is signalled, and nothing the thread
// may still touch is freed under it (the thread object lives until the thread really ends).
#pragma once

#include "platform/win/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD STILL_ACTIVE = 259;

// Returns 0 on failure with the last error set. A suspended thread starts at ResumeThread.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD flags, DWORD* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
// True on a thread that TerminateThread abandoned: its body should return soon.
bool ThreadStopRequested();
void Sleep(DWORD milliseconds);
