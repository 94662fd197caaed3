// The owner of one data-source handle of the device-access library.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

// Holds at most one handle and closes it when destroyed. Not copyable: two owners of one
// handle would close it twice. Moving hands the handle over.
class CVorDataSource {
public:
  CVorDataSource() = default;
  // Takes ownership of an already opened handle (0 for none).
  explicit CVorDataSource(HSOURCE handle) : m_handle(handle) {}
  ~CVorDataSource();
  CVorDataSource(const CVorDataSource&) = delete;
  CVorDataSource& operator=(const CVorDataSource&) = delete;
  CVorDataSource(CVorDataSource&& other) noexcept : m_handle(other.Detach()) {}
  CVorDataSource& operator=(CVorDataSource&& other) noexcept;

  // Opens the source with that id. A handle held before is closed first, so after a failure
  // the holder is empty. Failure: "Unable to open 0x%08X data source, error 0x%08X".
  [[nodiscard]] DWORD Open(DWORD sourceId);
  // Closes the held handle, if any; the holder is empty afterwards even when the close fails
  // (logged "vorCloseSource() failed with 0x%08X error" and returned).
  DWORD Close();
  // Takes a handle without closing the one held before; returns that previous handle, which
  // the caller now owns.
  [[nodiscard]] HSOURCE Attach(HSOURCE handle);
  // Gives up the handle without closing it; the caller now owns it.
  [[nodiscard]] HSOURCE Detach();

  HSOURCE GetHandle() const { return m_handle; }
  bool IsEmpty() const { return m_handle == 0; }
  // The cache library's object behind the handle; null when the holder is empty or the handle
  // is not a data source.
  CSource* GetSourceObject() const;

  // The display label. Exceptions of the cache library become codes: a generic failure its
  // code, another cache exception 635, running out of memory 8, anything else 0xFFFFFFFF.
  [[nodiscard]] DWORD GetLabel(std::u16string& label) const;
  // A property of the source itself (capability 0xFFFFFFFF).
  [[nodiscard]] DWORD GetSourceParameter(DWORD parameterId, void* buffer, DWORD* size) const;
  // SRCPROP_ICON; 0 when the source has none or it cannot be read.
  HICON GetIcon() const;
  // The byte size of a parameter of the selected class of that capability.
  [[nodiscard]] DWORD GetParameterSize(DWORD capability, DWORD parameterId, DWORD* size) const;

  // Writes into the pending content of a stream of the selected class; *size becomes the bytes
  // written.
  [[nodiscard]] DWORD WriteStream(DWORD capability, DWORD streamId, DWORD offset, const void* data, DWORD* size);
  // Makes the pending content of the stream final.
  [[nodiscard]] DWORD CommitStream(DWORD capability, DWORD streamId);
  // Discards the pending content; the stream keeps what it held before.
  [[nodiscard]] DWORD AbortStream(DWORD capability, DWORD streamId);

  // Selects a class of the file-system capability for browsing: the library is first set to
  // read the file system stream by stream (a failure of that is logged "Unable to set cache
  // control mode, error 0x%08X" and is the result unless the selection itself fails).
  [[nodiscard]] DWORD PrepareFileSystem(DWORD classId);

  // Every available source id, in the cache library's order.
  [[nodiscard]] static DWORD EnumSources(std::vector<DWORD>& sourceIds, DWORD mask);

private:
  HSOURCE m_handle = 0;
};

// Opens the parent source of a handle (the phone a SIM belongs to), read from its
// SRCPROP_PARENTSOURCESESSION. Returns the new handle, which the caller owns, or 0. When 0 is
// returned the last error holds the code: 0 when the source has no parent (a session of 0),
// the library's code when the property or the parent could not be had.
[[nodiscard]] HSOURCE comOpenParentSource(HSOURCE source);
