/*
 * Offers a phone's contacts as the read-only streams of a single phonebook class. StreamCount and
 * ReadStream both go through Entries, which gets the list from the source on first need and holds
 * on to it, so a count and the indexes read after it refer to the same list until DropCache
 * releases it.
 */
#include "suite/vormina/android/CAndroidSession.h"

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

namespace {

// Lowest byte first, whatever the host's byte order: 1 becomes 01 00 00 00.
void PutDword(std::vector<BYTE>& value, DWORD number) {
  value = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
           static_cast<BYTE>(number >> 24)};
}

}  // namespace

DWORD CAndroidSession::Entries(CSourceHandle& handle) {
  // Set means loaded, even when the list has no entries, so a phone without contacts is not asked
  // each time.
  if (m_entries) {
    return 0;
  }
  // The handle's own flag serves as the cancel flag, so a terminate request can end a long load.
  const DWORD code = m_source->Contacts(&handle.m_terminate, &m_entries);
  if (code == VOR_E_CANCELLED) {
    (void)handle.TakeTerminate();
  }
  return code;
}

DWORD CAndroidSession::GetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                    std::vector<BYTE>& value) {
  (void)handle;
  (void)capability;
  if (classId != SRCCLASS_PHONEBOOKME) {
    return VOR_E_UNSUPPORTED_PARAM;
  }
  switch (parameterId) {
    case SRCPARAM_PBNFORMAT2:
      value = ContactFormatDescription();
      return 0;
    case SRCPARAM_DISABLEDOPS:
      PutDword(value, 1);  // read only: writes are refused
      return 0;
    case SRCPARAM_FAKEINDEXES:
      PutDword(value, 1);  // an entry's index is its raw contact id, not a position
      return 0;
    case SRCPARAM_EMPTYITEMS:
    case SRCPARAM_MERGEDSTREAMNAME:
    case SRCPARAM_GROWABLE:
    case SRCPARAM_NAMELENGTH:
      PutDword(value, 0);
      return 0;
    case SRCPARAM_SAMELABELS:
      PutDword(value, 1);
      return 0;
    default:
      // An error instead of an invented zero; value is left untouched.
      return VOR_E_UNSUPPORTED_PARAM;
  }
}

DWORD CAndroidSession::SetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                    const void* data, DWORD size) {
  (void)handle;
  (void)capability;
  (void)classId;
  (void)parameterId;
  (void)data;
  (void)size;
  return ERROR_ACCESS_DENIED;
}

// The count is cleared first, so a failed load reports 0 along with its error.
DWORD CAndroidSession::StreamCount(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD* count) {
  (void)capability;
  *count = 0;
  if (classId != SRCCLASS_PHONEBOOKME) {
    return 0;  // the file system classes hold no streams
  }
  if (const DWORD code = Entries(handle)) {
    return code;
  }
  *count = static_cast<DWORD>(m_entries->size());
  return 0;
}

DWORD CAndroidSession::ReadStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                  std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) {
  (void)capability;
  (void)scratch;
  if (classId != SRCCLASS_PHONEBOOKME) {
    return VOR_E_NO_SUCH_STREAM;
  }
  if (const DWORD code = Entries(handle)) {
    return code;
  }
  // With three entries the valid indexes are 0 to 2.
  if (stream >= m_entries->size()) {
    return VOR_E_NO_SUCH_STREAM;
  }
  // The caller gets a pointer into the held list, not a copy in scratch, so it must not be used
  // after DropCache.
  const std::vector<BYTE>& bytes = (*m_entries)[stream].stream;
  *content = bytes.data();
  *size = bytes.size();
  return 0;
}

DWORD CAndroidSession::CommitStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                    const std::vector<BYTE>& data) {
  (void)handle;
  (void)capability;
  (void)data;
  basLogEvent(2, "Contacts of Android phone %s are read only here: entry %u of class 0x%08X is not written",
              m_source->Serial().c_str(), stream, classId);
  return ERROR_ACCESS_DENIED;
}

void CAndroidSession::DropCache(DWORD capability) {
  if (capability == CAPABILITY_PHONEBOOK) {
    // Both are dropped: with only the session's list gone, Entries could get the same contacts
    // back from the source.
    m_entries.reset();
    m_source->InvalidateContacts();
  }
}
