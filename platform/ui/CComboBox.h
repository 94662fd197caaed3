// Combo boxes: an editable drop-down (ComboBox) or a drop-down list (DropDownList), with item
// data and, when given an image list, an icon per item (the image combo box).
//
// The user's choice of an item reaches the parent as CBN_SELCHANGE and typing in the edit
// field as CBN_EDITCHANGE; changes made through these calls or messages do not notify. The
// window text of an editable combo box is its edit field; typing a text that is not the
// selected item's leaves no item selected (GetCurSel -1), as on Windows.
#pragma once

#include <string>

#include "platform/ui/Window.h"

class CImageList;

class CComboBox : public CWnd {
public:
  CComboBox() = default;
  explicit CComboBox(HWND window) : CWnd(window) {}

  // Indexes returned, or CB_ERR.
  int AddString(LPCWSTR text);
  // index -1 appends.
  int InsertString(int index, LPCWSTR text);
  // Returns the number of items left.
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  // -1 clears the selection (and returns CB_ERR, as on Windows).
  int SetCurSel(int index);
  int GetLBTextLen(int index) const;
  // Empty for a bad index.
  std::u16string GetLBText(int index) const;
  // CB_ERR (as DWORD_PTR) for a bad index.
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // Case-insensitive search after item `startAfter` (-1: from the top), wrapping around: the
  // first item that begins with `text`, or that equals it.
  int FindString(int startAfter, LPCWSTR text) const;
  int FindStringExact(int startAfter, LPCWSTR text) const;
  int SelectString(int startAfter, LPCWSTR text);
  // Selection in the edit field; end -1 runs to the end, start -1 removes the selection.
  BOOL SetEditSel(int start, int end);
  BOOL LimitText(int maxChars);
  void ShowDropDown(BOOL show = TRUE);

  // Image combo box. The control shares the list's images (see CImageList).
  void SetImageList(const CImageList* images);
  // -1 appends; image and selectedImage index the image list (-1 for none; the selected image
  // is only remembered). Returns the index or CB_ERR.
  int InsertItem(int index, LPCWSTR text, int image, int selectedImage, DWORD_PTR data);
  int GetItemImage(int index) const;
};
