/*
 * Hands out numeric handles for open files and searches and maps them back to shared objects. One
 * mutex guards both maps and the serial they share. Lookups return a shared pointer, so an object
 * in use outlives the removal of its handle.
 */
#include "suite/vormina/CFileHandles.h"

namespace {
constexpr DWORD kKindMask = 0xFF000000u;
constexpr DWORD kFileKind = 0x46000000u;
constexpr DWORD kSearchKind = 0x45000000u;
}  // namespace

CFileHandles& CFileHandles::Instance() {
  static CFileHandles* handles = new CFileHandles();
  return *handles;
}

// The caller must hold m_mutex. The low 24 bits count up and wrap: after 0xFFFFFF the mask gives
// 0, which is skipped, and the next file value is 0x46000001 unless it is still in use.
HANDLE CFileHandles::NextLocked(DWORD kind) {
  for (;;) {
    m_serial = (m_serial + 1) & ~kKindMask;
    const HANDLE value = kind | m_serial;
    if (m_serial != 0 && m_files.count(value) == 0 && m_searches.count(value) == 0) {
      return value;
    }
  }
}

HANDLE CFileHandles::AddFile(std::shared_ptr<SOpenFile> file) {
  std::lock_guard guard(m_mutex);
  const HANDLE value = NextLocked(kFileKind);
  m_files.emplace(value, std::move(file));
  return value;
}

std::shared_ptr<SOpenFile> CFileHandles::FindFile(HANDLE value) {
  std::lock_guard guard(m_mutex);
  const auto found = m_files.find(value);
  return found == m_files.end() ? nullptr : found->second;
}

std::shared_ptr<SOpenFile> CFileHandles::RemoveFile(HANDLE value) {
  std::lock_guard guard(m_mutex);
  const auto found = m_files.find(value);
  if (found == m_files.end()) {
    return nullptr;
  }
  // Moved out before the erase, so of two threads closing the same value just one receives the
  // object.
  std::shared_ptr<SOpenFile> file = std::move(found->second);
  m_files.erase(found);
  return file;
}

HANDLE CFileHandles::AddSearch(std::shared_ptr<SOpenSearch> search) {
  std::lock_guard guard(m_mutex);
  const HANDLE value = NextLocked(kSearchKind);
  m_searches.emplace(value, std::move(search));
  return value;
}

std::shared_ptr<SOpenSearch> CFileHandles::FindSearch(HANDLE value) {
  std::lock_guard guard(m_mutex);
  const auto found = m_searches.find(value);
  return found == m_searches.end() ? nullptr : found->second;
}

bool CFileHandles::RemoveSearch(HANDLE value) {
  std::lock_guard guard(m_mutex);
  return m_searches.erase(value) != 0;
}
