/*
 * Keeps a list of opens per file, keyed by device and inode, so different paths to one file meet
 * in the same entry. Remove needs the same key and owner pointer that TryAdd was given.
 */
#include "platform/win/CShareTable.h"

#include <algorithm>

#include "platform/win/CFileObject.h"
#include "platform/win/Files.h"

CShareTable& CShareTable::Instance() {
  static auto* table = new CShareTable();
  return *table;
}

// Each open's access must be covered by the other's share mode. If one open reads and shares only
// reading, a second that writes is refused, whatever it shares itself.
bool CShareTable::Compatible(DWORD accessA, DWORD shareA, DWORD accessB, DWORD shareB) {
  const auto allows = [](DWORD access, DWORD otherShare) {
    if (AccessReads(access) && !(otherShare & FILE_SHARE_READ)) return false;
    if (AccessWrites(access) && !(otherShare & FILE_SHARE_WRITE)) return false;
    if ((access & DELETE) && !(otherShare & FILE_SHARE_DELETE)) return false;
    return true;
  };
  return allows(accessA, shareB) && allows(accessB, shareA);
}

bool CShareTable::TryAdd(dev_t device, ino_t inode, DWORD access, DWORD shareMode, const void* owner) {
  // Check and insertion share one lock, so two conflicting opens cannot both pass.
  std::lock_guard lock(m_mutex);
  auto& opens = m_opens[{device, inode}];
  for (const Open& open : opens) {
    if (!Compatible(access, shareMode, open.access, open.shareMode)) {
      if (opens.empty()) m_opens.erase({device, inode});
      return false;
    }
  }
  opens.push_back({access, shareMode, owner});
  return true;
}

void CShareTable::Remove(dev_t device, ino_t inode, const void* owner) {
  std::lock_guard lock(m_mutex);
  const auto it = m_opens.find({device, inode});
  if (it == m_opens.end()) return;
  std::erase_if(it->second, [owner](const Open& open) { return open.owner == owner; });
  if (it->second.empty()) m_opens.erase(it);
}

bool CShareTable::MayDelete(dev_t device, ino_t inode) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_opens.find({device, inode});
  // No entry means no open recorded in this process.
  if (it == m_opens.end()) return true;
  return std::all_of(it->second.begin(), it->second.end(),
                     [](const Open& open) { return (open.shareMode & FILE_SHARE_DELETE) != 0; });
}
