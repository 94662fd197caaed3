// The test bed of one test process, and the device-access calls the modem tests make.
//
// The modem provider binds to its bus once per process, so one bed serves every test of a
// process: it starts with the first test and ends when the process does. Each test leaves
// the phone idle for the next.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "suite/vormina/DeviceRecords.h"
#include "suite/vormina/SmsRecord.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/modems/ModemTestBed.h"

class ModemFixture : public ::testing::Test {
protected:
  // Starts the bed once; with `daemon` false the bus has no ModemManager.
  static CModemTestBed& Bed(bool daemon = true);
  void SetUp() override;
  void TearDown() override;

  // The modem's source id, waiting (bounded) until the provider lists it; 0 when it never
  // comes.
  static DWORD ModemSourceId();
  static std::vector<DWORD> Sources();

  // The call record of stream 0 of the call class.
  static SCallRecord ReadCall(HSOURCE source);
  static DWORD CallCommand(HSOURCE source, DWORD command, const std::u16string& number = u"");
  static DWORD UssdRequest(HSOURCE source, const std::u16string& text);
  static DWORD WriteMessage(HSOURCE source, const SSmsRecord& record);
  // Commits whatever was written into a stream of a capability's selected class.
  static DWORD WriteAndCommit(HSOURCE source, DWORD capability, const std::vector<BYTE>& bytes);

  // Waits until the call record satisfies the condition.
  static bool WaitForCall(HSOURCE source, const std::function<bool(const SCallRecord&)>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

  HSOURCE m_source = 0;
};

// Collects the events of a source notification registration.
class CEventLog {
public:
  static DWORD Callback(HSOURCE, DWORD capability, DWORD classId, void* context, DWORD event);
  std::vector<DWORD> Events() const;
  bool Has(DWORD event) const;

private:
  mutable std::mutex m_mutex;
  std::vector<DWORD> m_events;
};

// Log lines the library writes while the watch lives.
class CLogLines {
public:
  CLogLines();
  ~CLogLines();
  bool Contains(const std::string& text) const;
  std::size_t Count(const std::string& text) const;

private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};
