// One temporary copy of a device file that is open for editing in a PC application.
//
// The temporary-file map of CShellApp owns the records; the map's key is the copy's full path.
// The record owns its duplicated data-source handle: CShellApp::ReleaseRecord closes it and
// reports the result, and a record dropped any other way still closes it.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

struct CTempFileRecord {
  CTempFileRecord() = default;
  CTempFileRecord(const CTempFileRecord&) = delete;
  CTempFileRecord& operator=(const CTempFileRecord&) = delete;
  ~CTempFileRecord() {
    if (source != 0) {
      vorCloseSource(source);
    }
  }

  // Last write time of the copy as last seen; 0 until the copy is handed to its application.
  FILETIME lastWrite{};
  // The file's path on the device.
  std::u16string devicePath;
  // The owner window for questions about the copy.
  HWND owner = 0;
  // A duplicate of the file's data-source handle, so the source stays open while the copy is
  // edited; 0 until duplicated.
  HSOURCE source = 0;
  // Set once the copy has been handed to its application; only these records are watched.
  bool monitored = false;
};
