// Runs the drag of a file out of the tree: the desktop's drag and drop (QDrag) started from
// the tree's window, with the data rendered on demand by a CFilesDataSource.
#pragma once

#include <memory>

#include "platform/ui/Window.h"
#include "platform/win/WinTypes.h"

class CFilesDataSource;

class CMyOleDropSource {
public:
  explicit CMyOleDropSource(HWND window) : m_window(window) {}
  virtual ~CMyOleDropSource() = default;
  CMyOleDropSource(const CMyOleDropSource&) = delete;
  CMyOleDropSource& operator=(const CMyOleDropSource&) = delete;

  // Runs the drag loop (GUI thread; it returns when the user drops or gives up) and hands the
  // data over to it: the data lives until the drag is over and is then destroyed, which
  // deletes its temporary copies. Returns the effect (DROPEFFECT_*), DROPEFFECT_NONE when the
  // drag could not start or nothing was dropped.
  virtual DWORD DoDragDrop(std::unique_ptr<CFilesDataSource> data, DWORD allowedEffects);

  HWND GetWindow() const { return m_window; }

private:
  const HWND m_window;
};
