// The folder browse dialog: the file system tree above a field with the chosen path. Picking
// a folder keeps the file name typed in the field; picking a file takes the file's path. OK
// copies the field into the caller's buffer, after asking before an existing phone file is
// replaced (flag 0x10).
#pragma once

#include "src/browse/folders/CFileSystemTree.h"
#include "suite/uibase/CBaseDlg.h"
#include "vorshell/vorShell.h"

class CBrowsingDlg : public CBaseDlg {
public:
  static constexpr UINT kTemplateId = 4004;
  static constexpr int kTreeControlId = 1078;
  static constexpr int kPathControlId = 1077;

  // The block stays the caller's and must outlive the dialog; its buffer gets the path on OK.
  CBrowsingDlg(SHELLBROWSEFOLDERINFOW& info, HWND owner);
  ~CBrowsingDlg() override;

  CFileSystemTree& GetTree() { return m_tree; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* exchange) override;
  bool OnCommand(WORD id, WORD notifyCode, HWND control) override;
  bool OnNotify(NMHDR* header, LRESULT* result) override;
  void SizeChanged(int dx, int dy) override;
  void OnDestroy() override;

private:
  void OnTreeSelectionChanged();
  std::u16string PathFieldText() const;
  // With flag 0x10: false when the field names an existing phone file and the user does not
  // want it replaced.
  bool MayReplace(const std::u16string& path);

  CFileSystemTree m_tree;
  SHELLBROWSEFOLDERINFOW& m_info;
};
