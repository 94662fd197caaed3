// Byte sink that every encoder is written against.
//
// An encoder writes its record with any number of Write calls and then calls Commit, or
// Abort when anything failed, so a sink never keeps a half-written record (a device stream
// discards it on Abort). The owner calls Close when it is done with the sink.
#pragma once

#include "platform/win/WinTypes.h"

class COutputStream {
public:
  virtual ~COutputStream() = default;

  [[nodiscard]] virtual DWORD Write(const void* data, DWORD count) = 0;
  // Ends the use of the stream and releases or resets what it holds; the base returns 0.
  virtual DWORD Close();
  // Makes the written data final; the base returns 0.
  [[nodiscard]] virtual DWORD Commit();
  // Discards what was written; the base returns 0. Called on failure paths, where its own
  // result cannot change the outcome, hence not [[nodiscard]].
  virtual DWORD Abort();
};
