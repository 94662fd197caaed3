// Tree views whose levels are loaded when they are opened.
//
// An item's children button follows its cChildren: 1 shows it even before any child exists
// (so opening the item can load them), 0 hides it, I_CHILDRENCALLBACK asks the parent with
// TVN_GETDISPINFOW (mask TVIF_CHILDREN) whenever the item is inserted, opened, closed or gets
// or loses children.
//
// Notifications to the parent (WM_NOTIFY, first offered to the tree's own CWnd through
// OnChildNotify): TVN_ITEMEXPANDINGW before an item opens or closes (answer TRUE to refuse)
// and TVN_ITEMEXPANDEDW after, both for the user and for Expand (so opening an item by code
// loads it the same way); TVN_SELCHANGEDW; TVN_BEGINLABELEDITW (TRUE refuses the edit) and
// TVN_ENDLABELEDITW (pszText null when cancelled; answer TRUE to take the new text, else
// the item keeps its text); TVN_BEGINDRAGW (the tree starts no drag of its own);
// TVN_DELETEITEMW for every item deleted, children before their parent; TVN_KEYDOWN.
//
// Item handles are per tree; a deleted item's handle is rejected afterwards.
#pragma once

#include <string>

#include "platform/ui/Window.h"

class CImageList;

class CTreeCtrl : public CWnd {
public:
  CTreeCtrl() = default;
  explicit CTreeCtrl(HWND window) : CWnd(window) {}

  // Makes the tree as a child of `parent`, routed to this object and destroyed with it. Looks
  // at WS_VISIBLE, WS_DISABLED and TVS_EDITLABELS. 0 on success.
  [[nodiscard]] DWORD Create(DWORD style, const RECT& rect, HWND parent, UINT id);

  void SetImageList(const CImageList* images);
  // Label editing by a click on the selected item (EditLabel works either way).
  void SetEditLabels(bool enable);

  // 0 on failure (bad parent or position). insertAfter: TVI_FIRST, TVI_LAST, TVI_SORT (by
  // text, ignoring case) or a child of `parent`.
  HTREEITEM InsertItem(const TVINSERTSTRUCTW& insert);
  HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM insertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  UINT GetCount() const;

  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  // TVGN_ROOT, TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT, TVGN_CHILD, TVGN_CARET.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;

  // 0 clears the selection.
  BOOL SelectItem(HTREEITEM item);
  // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE. FALSE when the parent refused.
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL EnsureVisible(HTREEITEM item);
  // Starts editing the label (the parent may refuse).
  BOOL EditLabel(HTREEITEM item);

  std::u16string GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCWSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  // TVIS_BOLD, TVIS_EXPANDED, TVIS_SELECTED.
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  // 0, 1 or I_CHILDRENCALLBACK.
  BOOL SetItemChildren(HTREEITEM item, int children);
  // Whether the item shows a children button now.
  BOOL ItemHasChildren(HTREEITEM item) const;

  // Orders the children of `parent` (TVI_ROOT: the top level) by compare(data1, data2,
  // sortParam) < 0, keeping equal ones in their order and every open item open.
  using CompareFunction = int (*)(LPARAM data1, LPARAM data2, LPARAM sortParam);
  BOOL SortChildrenCB(HTREEITEM parent, CompareFunction compare, LPARAM sortParam);
  // By text, ignoring case.
  BOOL SortChildren(HTREEITEM parent);
};
