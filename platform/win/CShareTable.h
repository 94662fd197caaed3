// Who holds which file open, with what access and share mode, in this process.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"

class CShareTable {
public:
  static CShareTable& Instance();

  // Adds an open unless it conflicts with one already there; false on a conflict.
  [[nodiscard]] bool TryAdd(dev_t device, ino_t inode, DWORD access, DWORD shareMode, const void* owner);
  void Remove(dev_t device, ino_t inode, const void* owner);
  // False when an open handle of the file does not share deletion (delete, move).
  [[nodiscard]] bool MayDelete(dev_t device, ino_t inode) const;

  // The Windows rule for two opens of one file, either order.
  static bool Compatible(DWORD accessA, DWORD shareA, DWORD accessB, DWORD shareB);

private:
  struct Open {
    DWORD access;
    DWORD shareMode;
    const void* owner;
  };
  CShareTable() = default;

  mutable std::mutex m_mutex;
  std::map<std::pair<dev_t, ino_t>, std::vector<Open>> m_opens;
};
