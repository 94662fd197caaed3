// The object behind a file handle: an open descriptor, the access it was opened for, and its
// place in the process's share table.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win/CKernelObject.h"

class CFileObject final : public CKernelObject {
public:
  CFileObject(int fd, DWORD access, DWORD shareMode, dev_t device, ino_t inode, std::string path, bool deleteOnClose)
      : m_fd(fd), m_access(access), m_shareMode(shareMode), m_device(device), m_inode(inode),
        m_path(std::move(path)), m_deleteOnClose(deleteOnClose) {}
  ~CFileObject() override;

  KernelObjectType Type() const override { return KernelObjectType::File; }

  int Fd() const { return m_fd; }
  bool CanRead() const;
  bool CanWrite() const;
  bool CanWriteAttributes() const;
  DWORD Access() const { return m_access; }
  DWORD ShareMode() const { return m_shareMode; }
  dev_t Device() const { return m_device; }
  ino_t Inode() const { return m_inode; }

private:
  const int m_fd;
  const DWORD m_access;
  const DWORD m_shareMode;
  const dev_t m_device;
  const ino_t m_inode;
  const std::string m_path;
  const bool m_deleteOnClose;
};

// True when `access` asks to read or to write the file's data, in any of its spellings.
bool AccessReads(DWORD access);
bool AccessWrites(DWORD access);
