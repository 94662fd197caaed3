/*
 * Passes the news of a cached class to the host's main window through a sender that can be swapped
 * at run time.
 */
#include "src/phonebook/ClassCachedNotification.h"

#include <atomic>

#include "src/phonebook/CClass.h"
#include "suite/vormina/SourceCache.h"

namespace {

std::atomic<ClassCachedSender> g_sender{nullptr};

}  // namespace

void SetClassCachedSender(ClassCachedSender sender) { g_sender.store(sender); }

ClassCachedSender GetClassCachedSender() { return g_sender.load(); }

void NotifyClassCached(HSOURCE source, DWORD classId) {
  // Loaded once, so the pointer tested is the one called even if another thread removes the sender
  // in between.
  const ClassCachedSender sender = g_sender.load();
  if (sender == nullptr) {
    return;
  }
  const HWND mainWindow = g_App.GetMainWindow();
  if (mainWindow == 0) {
    return;
  }
  const CSource* object = vorGetSourceObject(source);
  if (object == nullptr) {
    return;
  }
  (void)sender(mainWindow, WM_VOR_CLASS_CACHED, static_cast<WPARAM>(object->GetNumber()),
               static_cast<LPARAM>(classId));
}
