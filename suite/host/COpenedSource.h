// A data source the host opens for one call and closes when the owner goes out of scope.
#pragma once

#include "suite/vormina/VorminaApi.h"

class COpenedSource {
public:
  COpenedSource() = default;
  COpenedSource(const COpenedSource&) = delete;
  COpenedSource& operator=(const COpenedSource&) = delete;
  ~COpenedSource() {
    if (m_handle != 0) {
      (void)vorCloseSource(m_handle);
    }
  }
  // vorOpenSource's code; on failure Get() stays 0. Call once per object.
  [[nodiscard]] DWORD Open(DWORD sourceId) { return vorOpenSource(&m_handle, sourceId); }
  // Takes a handle opened elsewhere (0 for none). Call once per object.
  void Adopt(HSOURCE handle) { m_handle = handle; }
  HSOURCE Get() const { return m_handle; }

private:
  HSOURCE m_handle = 0;
};
