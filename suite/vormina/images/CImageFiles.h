// The file system of one source of a phone image: folders and files in the files table.
//
// Codes are as Windows gives them for the same situation: a missing parent folder is
// ERROR_PATH_NOT_FOUND, a missing file ERROR_FILE_NOT_FOUND, an existing target
// ERROR_ALREADY_EXISTS, deleting a folder with DeleteFile ERROR_ACCESS_DENIED. Every change
// is one transaction. The root "\" always exists and cannot be changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/DevicePath.h"

struct SFileEntry {
  std::u16string name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970 UTC
  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

class CImageFiles {
public:
  CImageFiles(CPhoneImage& image, std::int64_t source) : m_image(image), m_source(source) {}

  // *found false when nothing is there (code 0).
  [[nodiscard]] DWORD Stat(const CDevicePath& path, SFileEntry* entry, bool* found);
  // The entries of a folder whose names match the pattern, sorted without regard to case.
  [[nodiscard]] DWORD List(const CDevicePath& folder, const std::u16string& pattern, std::vector<SFileEntry>& entries);
  [[nodiscard]] DWORD Read(const CDevicePath& path, std::vector<BYTE>& data);
  // Creates or replaces a file; the parent folder must exist.
  [[nodiscard]] DWORD Write(const CDevicePath& path, const std::vector<BYTE>& data);
  [[nodiscard]] DWORD CreateFolder(const CDevicePath& path);
  [[nodiscard]] DWORD DeleteFile(const CDevicePath& path);
  // Moves a file or a folder with all it holds, within this source or into another one
  // (which may live in another image).
  [[nodiscard]] DWORD Move(const CDevicePath& from, CImageFiles& target, const CDevicePath& to);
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

  CPhoneImage& m_image;
  std::int64_t m_source;
};
