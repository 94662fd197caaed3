// Open files and searches of the device file system. Values carry a kind in the top byte
// (files 0x46, searches 0x45) and are not reused quickly, so a stale value is rejected.
//
// A file opened for writing collects what is written and stores it when it is closed, in
// one transaction: a program that stops half way leaves the old file, never half a new one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "suite/vormina/DevicePath.h"
#include "suite/vormina/IDeviceFiles.h"
#include "suite/vormina/IDeviceSource.h"

struct SOpenFile {
  std::shared_ptr<IDeviceSource> source;
  CDevicePath path;
  bool canRead = false;
  bool canWrite = false;
  bool modified = false;
  std::vector<BYTE> data;
  std::size_t position = 0;
  std::mutex mutex;
};

struct SOpenSearch {
  DWORD sourceId = 0;
  std::vector<SFileEntry> entries;
  std::size_t next = 0;
};

class CFileHandles {
public:
  static CFileHandles& Instance();

  HANDLE AddFile(std::shared_ptr<SOpenFile> file);
  std::shared_ptr<SOpenFile> FindFile(HANDLE value);
  std::shared_ptr<SOpenFile> RemoveFile(HANDLE value);
  HANDLE AddSearch(std::shared_ptr<SOpenSearch> search);
  std::shared_ptr<SOpenSearch> FindSearch(HANDLE value);
  bool RemoveSearch(HANDLE value);

private:
  CFileHandles() = default;
  HANDLE NextLocked(DWORD kind);
  std::mutex m_mutex;
  DWORD m_serial = 0;
  std::map<HANDLE, std::shared_ptr<SOpenFile>> m_files;
  std::map<HANDLE, std::shared_ptr<SOpenSearch>> m_searches;
};
