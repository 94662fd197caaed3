// A rename or a delete of a phone's file, run on the tree's operation thread. The thread only
// talks to the device library; the tree applies the outcome to its items when it is told
// (WM_FSTREE_OPERATIONDONE, lParam this object).
#pragma once

#include <string>

#include "src/browse/folders/FsTreeMessages.h"
#include "platform/win/WinTypes.h"
#include "src/core/CVOThread.h"

enum class ETreeOperation { Rename, Delete };

class CTreeOperation : public CVOThread {
public:
  // Rename: oldPath to newPath (PC paths of the device files). Delete: oldPath.
  CTreeOperation(HWND tree, ETreeOperation kind, HTREEITEM item, std::u16string oldPath, std::u16string newPath);
  ~CTreeOperation() override;

  ETreeOperation GetKind() const { return m_kind; }
  HTREEITEM GetItem() const { return m_item; }
  const std::u16string& GetNewPath() const { return m_newPath; }
  // The new name, the part of the new path after its last separator.
  std::u16string GetNewName() const;

protected:
  DWORD Run() override;
  void OnExit(DWORD result) override;

private:
  [[nodiscard]] DWORD Rename();
  [[nodiscard]] DWORD Delete();

  const HWND m_tree;
  const ETreeOperation m_kind;
  const HTREEITEM m_item;
  const std::u16string m_oldPath;
  const std::u16string m_newPath;
};

// The path of a renamed item: `path` with the text after its last separator ('/' of PC paths,
// '\' of device paths) replaced by `name`; the whole path when it has no separator.
std::u16string ReplaceLastPathPart(const std::u16string& path, const std::u16string& name);
// A name a file can be given: not empty, not "." or "..", without separators (which would move
// the file to another folder instead of renaming it).
bool IsValidNewName(const std::u16string& name);
