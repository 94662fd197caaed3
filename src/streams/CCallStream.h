// One call record of the call class (capability 1024). Little-endian layout:
//
//   0  4  session identifier
//   4  4  call state (a command code when the module writes it)
//   8  4  start time, seconds since 1970-01-01 UTC, 0xFFFFFFFF when not set
//  12  4  end time, the same
//  16  4  N = length of the phone number in UTF-16 code units
//  20 2N  phone number, UTF-16LE, no terminator (absent when N is 0)
#pragma once

#include <string>
#include <string_view>

#include "src/streams/CClassStream.h"

class CCallStream : public CClassStream {
public:
  static constexpr DWORD kTimeNotSet = 0xFFFFFFFFu;
  static constexpr DWORD kFixedSize = 20;

  explicit CCallStream(DWORD streamId = 0) : CClassStream(streamId) {}

  using CClassStream::ProcessStream;
  // Reads the fields in record order. A failing Read stops with its code; a field cut short
  // sets STREAM_FLAG_DAMAGED and stops with 0, leaving the fields not reached as they were.
  // A number cut short leaves the number as it was (damaged). Clears STREAM_FLAG_DAMAGED and
  // STREAM_FLAG_UNKNOWN first, so the flags describe this decode.
  [[nodiscard]] DWORD ProcessStream(CInputStream& input, CMemBuffer& buffer) override;
  // Nothing to free; returns 0.
  DWORD FreeContent() override { return 0; }
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  // A call record is always worth writing: it carries a command.
  [[nodiscard]] bool IsEmpty() const override { return false; }

  // Call state = `code`, start and end time not set, number = `number`; the session
  // identifier is kept. 0, or 8 when memory runs out.
  [[nodiscard]] DWORD SetCommand(DWORD code, std::u16string_view number);

  [[nodiscard]] DWORD GetSessionId() const { return m_sessionId; }
  void SetSessionId(DWORD sessionId) { m_sessionId = sessionId; }
  [[nodiscard]] DWORD GetCallState() const { return m_callState; }
  void SetCallState(DWORD callState) { m_callState = callState; }
  [[nodiscard]] DWORD GetStartTime() const { return m_startTime; }
  void SetStartTime(DWORD startTime) { m_startTime = startTime; }
  [[nodiscard]] DWORD GetEndTime() const { return m_endTime; }
  void SetEndTime(DWORD endTime) { m_endTime = endTime; }
  [[nodiscard]] const std::u16string& GetNumber() const { return m_number; }
  // May throw std::bad_alloc like any string assignment.
  void SetNumber(std::u16string_view number) { m_number.assign(number); }

private:
  [[nodiscard]] DWORD Decode(CInputStream& input);
  [[nodiscard]] DWORD Encode(COutputStream& output) const;

  DWORD m_sessionId = 0;
  DWORD m_callState = 0;
  DWORD m_startTime = kTimeNotSet;
  DWORD m_endTime = kTimeNotSet;
  std::u16string m_number;
};
