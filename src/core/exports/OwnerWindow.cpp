/*
 * Finds the window that is to own a dialog by asking the suite for the folder's window; the two
 * preference functions differ in which candidate they try first.
 */
#include "src/core/exports/OwnerWindow.h"

#include "suite/vormina/VorminaApi.h"

HWND GetFolderWindow(DWORD folder) {
  if (folder == 0) {
    return 0;
  }
  VORFOLDERINFO info{};
  info.size = sizeof(VORFOLDERINFO);
  info.mask = VORFOLDERINFO_WINDOW;
  if (vorGetFolderW(folder, &info) != 0) {
    return 0;
  }
  return info.window;
}

HWND OwnerPreferringFolder(DWORD folder, HWND window) {
  if (const HWND folderWindow = GetFolderWindow(folder); folderWindow != 0) {
    return folderWindow;
  }
  return window;
}

HWND OwnerPreferringWindow(HWND window, DWORD folder) {
  // The folder is queried only when no window was given.
  if (window != 0) {
    return window;
  }
  return GetFolderWindow(folder);
}
