// A list of same-sized icons that controls (combo boxes, list and tree views) show by index.
//
// Controls keep a share of the list, not a pointer to this object: a control that outlives
// the CImageList it was given still draws its icons. Indexes are positions; removing an image
// moves the later ones down, as on Windows. Safe to use from several threads.
#pragma once

#include <QIcon>
#include <QSize>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/WinTypes.h"

class CImageList {
public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  virtual ~CImageList() = default;

  // Starts an empty list of cx x cy images; FALSE for a size that is not positive or a list
  // that already exists.
  BOOL Create(int cx, int cy);
  bool IsCreated() const { return m_data != nullptr; }
  // Drops the list (controls that share it keep their copy of the images).
  void DeleteImageList();

  // The new image's index, -1 for a bad icon or a list not created.
  int Add(HICON icon);
  int Add(const QIcon& icon);
  // Replaces the image at index; -1 appends. Returns the index or -1.
  int Replace(int index, HICON icon);
  BOOL Remove(int index);
  void RemoveAll();
  int GetImageCount() const;
  SIZE GetIconSize() const;

  // A null icon for a bad index.
  QIcon GetIcon(int index) const;
  // A new icon handle the caller destroys; 0 for a bad index.
  [[nodiscard]] HICON ExtractIcon(int index) const;

  struct Data {
    mutable std::mutex m_mutex;
    QSize m_size;
    std::vector<QIcon> m_icons;  // guarded by m_mutex
    QIcon At(int index) const;
  };
  // What controls keep. Null when the list is not created.
  std::shared_ptr<Data> Share() const { return m_data; }

private:
  std::shared_ptr<Data> m_data;
};
