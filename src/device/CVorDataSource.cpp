/*
 * Owns one device-library handle, with 0 meaning none, and supplies it to the library's parameter,
 * stream and capability calls. Open, move assignment and the destructor release the old handle
 * through Close, while Attach and Detach change it without closing anything. Writing, committing
 * and aborting a stream are one library call told apart by offset, data pointer and size.
 * comOpenParentSource works on raw handles instead and reports its failure through the last error.
 */
#include "src/device/CVorDataSource.h"

#include <new>

#include "platform/win/LastError.h"
#include "src/core/Log.h"

CVorDataSource::~CVorDataSource() {
  Close();
}

CVorDataSource& CVorDataSource::operator=(CVorDataSource&& other) noexcept {
  // Without this check a self-move would close the handle and leave the holder empty. Detach
  // clears the other holder, so the handle keeps a single owner.
  if (this != &other) {
    Close();
    m_handle = other.Detach();
  }
  return *this;
}

DWORD CVorDataSource::Open(DWORD sourceId) {
  Close();
  HSOURCE handle = 0;
  const DWORD code = vorOpenSource(&handle, sourceId);
  if (code != 0) {
    ErrorLog("Unable to open 0x%08X data source, error 0x%08X", sourceId, code);
    return code;
  }
  m_handle = handle;
  return 0;
}

DWORD CVorDataSource::Close() {
  if (m_handle == 0) {
    return 0;
  }
  const DWORD code = vorCloseSource(m_handle);
  // Cleared whatever the close returned, so a later Close or the destructor does not close the
  // same handle again.
  m_handle = 0;
  if (code != 0) {
    ErrorLog("vorCloseSource() failed with 0x%08X error", code);
  }
  return code;
}

HSOURCE CVorDataSource::Attach(HSOURCE handle) {
  const HSOURCE previous = m_handle;
  m_handle = handle;
  return previous;
}

HSOURCE CVorDataSource::Detach() {
  const HSOURCE handle = m_handle;
  m_handle = 0;
  return handle;
}

CSource* CVorDataSource::GetSourceObject() const {
  if (m_handle == 0) {
    return nullptr;
  }
  return vorGetSourceObject(m_handle);
}

DWORD CVorDataSource::GetLabel(std::u16string& label) const {
  try {
    // The object lookup is inside the try as well, so an exception thrown there also becomes a
    // code.
    const CSource* source = GetSourceObject();
    if (source == nullptr) {
      return ERROR_INVALID_HANDLE;
    }
    source->GetLabel(label);
    return 0;
  } catch (const vo::CGenericFailureException& e) {
    return e.GetCode();
  } catch (const vo::CException&) {
    return ERROR_VOR_GENERIC;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError(kModuleName, "CVorDataSource::GetLabel");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CVorDataSource::GetSourceParameter(DWORD parameterId, void* buffer, DWORD* size) const {
  return vorGetParameter(m_handle, CAPABILITY_GLOBAL, parameterId, buffer, size);
}

HICON CVorDataSource::GetIcon() const {
  HICON icon = 0;
  DWORD size = sizeof(icon);
  // A size other than that of HICON means the bytes are not one whole handle, so the result counts
  // as no icon.
  if (GetSourceParameter(SRCPROP_ICON, &icon, &size) != 0 || size != sizeof(icon)) {
    return 0;
  }
  return icon;
}

DWORD CVorDataSource::GetParameterSize(DWORD capability, DWORD parameterId, DWORD* size) const {
  return vorGetParameter(m_handle, capability, parameterId, nullptr, size);
}

DWORD CVorDataSource::WriteStream(DWORD capability, DWORD streamId, DWORD offset, const void* data, DWORD* size) {
  return vorWriteStream(m_handle, capability, streamId, offset, data, size);
}

DWORD CVorDataSource::CommitStream(DWORD capability, DWORD streamId) {
  // No data and size 0 at offset 0 is the request to commit. COutputVorStream::Write returns early
  // on a count of 0, so an empty first block does not turn into this call.
  DWORD size = 0;
  return vorWriteStream(m_handle, capability, streamId, 0, nullptr, &size);
}

DWORD CVorDataSource::AbortStream(DWORD capability, DWORD streamId) {
  // The same empty write as a commit; the special offset alone makes it an abort.
  DWORD size = 0;
  return vorWriteStream(m_handle, capability, streamId, VOR_STREAM_ABORT_OFFSET, nullptr, &size);
}

DWORD CVorDataSource::PrepareFileSystem(DWORD classId) {
  DWORD supported = 0;
  if (const DWORD code = vorTestCapability(m_handle, CAPABILITY_FILESYSTEM, &supported); code != 0) {
    return code;
  }
  // The cache mode belongs to the capability as a whole, so it is set while the global class
  // is selected; the code of that selection does not matter, the final one does.
  (void)vorSelectClass(m_handle, CAPABILITY_FILESYSTEM, SRCCLASS_GLOBAL);
  const DWORD cacheCode = vorCacheControl(m_handle, CAPABILITY_FILESYSTEM, VOR_CACHE_STREAM_BY_STREAM);
  if (cacheCode != 0) {
    ErrorLog("Unable to set cache control mode, error 0x%08X", cacheCode);
  }
  if (const DWORD code = vorSelectClass(m_handle, CAPABILITY_FILESYSTEM, classId); code != 0) {
    return code;
  }
  // A failed cache mode does not stop the sequence, so a non-zero code returned here still comes
  // with the requested class selected.
  return cacheCode;
}

DWORD CVorDataSource::EnumSources(std::vector<DWORD>& sourceIds, DWORD mask) {
  return g_SourceStorage.EnumSources(sourceIds, mask);
}

HSOURCE comOpenParentSource(HSOURCE source) {
  DWORD session = 0;
  DWORD size = sizeof(session);
  DWORD code = vorGetParameter(source, CAPABILITY_GLOBAL, SRCPROP_PARENTSOURCESESSION, &session, &size);
  if (code != 0 || session == 0) {
    ErrorLog("Unable to obtain session of data source, error 0x%08X", code);
    // Set after the log line, so nothing done while logging can replace the code the caller reads.
    // With a session of 0 the code is 0, which tells "no parent" from a failed read.
    SetLastError(code);
    return 0;
  }
  HSOURCE parent = 0;
  code = vorOpenSource(&parent, session);
  if (code != 0) {
    ErrorLog("Unable to open parent source, error 0x%08X", code);
    SetLastError(code);
    return 0;
  }
  return parent;
}
