// How SafeReadClass tells the host that a class has been read through the cache.
//
// The host's main window gets WM_VOR_CLASS_CACHED sent synchronously (the reader goes on only
// after the window handled it). Sending window messages is the user interface's business, and
// the data layer links without it; so the module installs the sender when it starts
// (platform/ui's SendMessageW) and removes it when it stops. Without a sender, or when the
// host has no main window, nothing is sent.
//
// A thread that owns the main window and waits for a reader must keep handling sent messages
// while it waits, or the two wait for each other.
#pragma once

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

using ClassCachedSender = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Installs the sender (null removes it). The function must stay callable for as long as any
// class may be read; a plain function such as SendMessageW does.
void SetClassCachedSender(ClassCachedSender sender);
[[nodiscard]] ClassCachedSender GetClassCachedSender();

// Sends WM_VOR_CLASS_CACHED for the source behind the handle and the class to the host's main
// window, when there is a sender, a main window and a source object behind the handle.
void NotifyClassCached(HSOURCE source, DWORD classId);
