// The data of a file drag out of the file system tree: the dragged files of the PC or of a
// phone, offered in the formats of DragFormats.h and rendered only when a drop target asks.
//
// Phone files are handed out under their local paths (the suite's mirror of device files).
// Those local copies are temporary: each drop-list rendering deletes the copies of the one
// before and writes them afresh, and the destructor deletes the last ones. PC files are never
// deleted.
//
// Everything runs on the GUI thread, inside the drag loop.
#pragma once

#include <QMimeData>

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

// What a drop target asks for: the format, the medium it takes, the file (for the contents),
// the aspect and the target device.
struct SFormatRequest {
  UINT format = 0;
  DWORD tymed = 1;  // TYMED_HGLOBAL
  LONG lindex = -1;
  DWORD aspect = 1;  // DVASPECT_CONTENT
  DWORD ptd = 0;
};

class CFilesDataSource : public QMimeData {
public:
  CFilesDataSource();
  ~CFilesDataSource() override;
  CFilesDataSource(const CFilesDataSource&) = delete;
  CFilesDataSource& operator=(const CFilesDataSource&) = delete;

  // Adds one file, or every file below a phone folder (each under its local path). A phone
  // path ends the offer of the standard drop-files format. 0, the conversion's code, the
  // walk's last failure, or 8 when out of memory.
  [[nodiscard]] DWORD Attach(const std::u16string& path);
  // Offers the formats: the descriptors, the contents and the private drop list always, the
  // standard drop list only while no phone file is attached. Nothing is offered before.
  void PrepareFormats();

  // Renders one format into `block` (replaced). 0 on success; otherwise the block is empty,
  // the code is also the thread's last error, and nothing is rendered: 635 for a format this
  // source does not offer, 87 for a file index outside the list, the library's code else.
  [[nodiscard]] DWORD Render(const SFormatRequest& request, std::vector<BYTE>& block);

  bool OffersStandardDropList() const { return m_offersHDrop; }
  const std::vector<std::u16string>& GetFiles() const { return m_files; }
  // The local copies handed out by the last drop list (phone files only).
  const std::vector<std::u16string>& GetTemporaryFiles() const { return m_temporaryFiles; }

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
  [[nodiscard]] DWORD AddDir(HSOURCE source, const std::u16string& folder);
  [[nodiscard]] DWORD RenderDescriptors(std::vector<BYTE>& block);
  [[nodiscard]] DWORD RenderContents(LONG index, std::vector<BYTE>& block);
  [[nodiscard]] DWORD RenderDropList(std::vector<BYTE>& block);
  [[nodiscard]] DWORD DeleteTemporaryFiles();
  // Writes the local copies of the phone files again (the last rendering deleted them).
  [[nodiscard]] DWORD RefreshLocalCopies();

  bool m_offersHDrop = true;
  bool m_prepared = false;
  std::vector<std::u16string> m_files;
  // The entries of m_files that are local copies of phone files: only these may ever be
  // deleted, whatever else was attached beside them.
  std::vector<std::u16string> m_phoneFiles;
  std::vector<std::u16string> m_temporaryFiles;
};
