#include "platform/win/CFileObject.h"

#include <sys/file.h>
#include <unistd.h>

#include "platform/win/CShareTable.h"
#include "platform/win/Files.h"

bool AccessReads(DWORD access) { return (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0; }

bool AccessWrites(DWORD access) {
  return (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
}

CFileObject::~CFileObject() {
  if (m_deleteOnClose) ::unlink(m_path.c_str());
  // Closing the descriptor drops its flock; leave the table only afterwards, so an exclusive
  // open that the table lets through does not then meet our lock.
  ::close(m_fd);
  CShareTable::Instance().Remove(m_device, m_inode, this);
}

bool CFileObject::CanRead() const { return AccessReads(m_access); }

bool CFileObject::CanWrite() const { return AccessWrites(m_access); }

bool CFileObject::CanWriteAttributes() const { return CanWrite() || (m_access & FILE_WRITE_ATTRIBUTES) != 0; }
