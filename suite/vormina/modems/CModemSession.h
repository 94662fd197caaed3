// What one open handle on a modem source keeps: the parts of a message being written.
//
// The module writes one submit record per part, each with its concatenation header;
// ModemManager takes only whole texts and splits them itself. So the parts of one message
// (same number, same reference) are collected, and the commit of the part that completes
// the message sends the whole text once and returns the send's result. A single-part
// message goes at its commit. A message whose parts stop coming (another message begins
// for the same number, or the handle is closed) is dropped with a log line: no half
// message ever goes out.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/SmsRecord.h"
#include "suite/vormina/modems/CModemSource.h"

class CModemSession : public IDeviceSession {
public:
  explicit CModemSession(std::shared_ptr<CModemSource> source) : m_source(std::move(source)) {}
  ~CModemSession() override;

  [[nodiscard]] DWORD GetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                   std::vector<BYTE>& value) override;
  [[nodiscard]] DWORD SetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                   const void* data, DWORD size) override;
  [[nodiscard]] DWORD StreamCount(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD* count) override;
  [[nodiscard]] DWORD ReadStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                 std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) override;
  [[nodiscard]] DWORD CommitStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                   const std::vector<BYTE>& data) override;
  void Close() override;

  // What a submit record asks ModemManager for (without the text): the class for flash,
  // the validity in minutes, the service centre and the report request.
  static SOutgoingMessage OutgoingOf(const SSmsRecord& record);

private:
  struct SPartial {
    SSmsRecord first;  // the flags of the message come from its parts
    BYTE count = 0;
    std::map<BYTE, std::u16string> texts;  // by sequence number
    DWORD reference = 0;
  };
  [[nodiscard]] DWORD CommitMessage(const SSmsRecord& record);
  void Drop(const SPartial& partial, const char* why);

  const std::shared_ptr<CModemSource> m_source;
  std::map<std::u16string, SPartial> m_partials;  // by number
};
