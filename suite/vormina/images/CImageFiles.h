// The file system of one source of a phone image: folders and files in the files table.
// Codes are those of IDeviceFiles; every change is one transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/DevicePath.h"
#include "suite/vormina/IDeviceFiles.h"

class CImageFiles : public IDeviceFiles {
public:
  CImageFiles(CPhoneImage& image, std::int64_t source) : m_image(image), m_source(source) {}
  // Keeps the image alive for as long as the object lives.
  CImageFiles(std::shared_ptr<CPhoneImage> image, std::int64_t source)
      : m_image(*image), m_source(source), m_keepAlive(std::move(image)) {}

  // *found false when nothing is there (code 0).
  [[nodiscard]] DWORD Stat(const CDevicePath& path, SFileEntry* entry, bool* found) override;
  // The entries of a folder whose names match the pattern, sorted without regard to case.
  [[nodiscard]] DWORD List(const CDevicePath& folder, const std::u16string& pattern, std::vector<SFileEntry>& entries) override;
  [[nodiscard]] DWORD Read(const CDevicePath& path, std::vector<BYTE>& data) override;
  // Creates or replaces a file; the parent folder must exist.
  [[nodiscard]] DWORD Write(const CDevicePath& path, const std::vector<BYTE>& data) override;
  [[nodiscard]] DWORD CreateFolder(const CDevicePath& path) override;
  [[nodiscard]] DWORD DeleteFile(const CDevicePath& path) override;
  // Moves a file or a folder with all it holds, within this source or into another one
  // (which may live in another image); ERROR_NOT_SAME_DEVICE into another provider's files.
  [[nodiscard]] DWORD Move(const CDevicePath& from, IDeviceFiles& target, const CDevicePath& to) override;
  // Every entry of the source, by path, for listings.
  [[nodiscard]] DWORD ListAll(std::vector<std::pair<std::u16string, SFileEntry>>& entries);

private:
  struct SRow {
    std::string path;
    std::string parent;
    std::string name;
    std::int64_t attributes;
    std::vector<BYTE> data;
    bool hasData;
    std::int64_t modified;
  };
  [[nodiscard]] DWORD StatLocked(const CDevicePath& path, SFileEntry* entry, bool* found);
  // A file when data is set, else a folder.
  [[nodiscard]] DWORD Create(const CDevicePath& path, const std::vector<BYTE>* data);
  [[nodiscard]] DWORD CheckParentLocked(const CDevicePath& path);
  // The code for a path that is not there: ERROR_PATH_NOT_FOUND without its folder, else
  // ERROR_FILE_NOT_FOUND.
  [[nodiscard]] DWORD MissingLocked(const CDevicePath& path);
  [[nodiscard]] DWORD SubtreeLocked(const CDevicePath& path, std::vector<SRow>& rows);

  [[nodiscard]] DWORD MoveInto(const CDevicePath& from, CImageFiles& target, const CDevicePath& to);

  CPhoneImage& m_image;
  std::int64_t m_source;
  std::shared_ptr<CPhoneImage> m_keepAlive;
};
