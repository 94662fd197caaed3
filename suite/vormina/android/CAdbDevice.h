// One phone as the adb client reaches it: shell commands, folder listings, file transfers and
// installs, each a run of `adb -s SERIAL ...` with a time limit of its own. Failures come back
// as the codes Windows gives for the same situation, with the client's words in the log.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "suite/vormina/android/AdbOutput.h"
#include "suite/vormina/android/CAdbRunner.h"
#include "suite/vormina/android/IDeviceShell.h"

// Time limits, ms. A listing or a command is quick on a phone that answers; a transfer gets
// time by its size; an install may need minutes for the phone to check and optimise a package.
struct SAdbTimeouts {
  DWORD devicesMs = 10000;  // may start the adb server first
  DWORD commandMs = 30000;  // contacts of a large phonebook take seconds
  DWORD transferBaseMs = 30000;
  DWORD transferPerMiBMs = 2000;
  DWORD installMs = 300000;
};

class CAdbDevice : public IDeviceShell {
public:
  // A call stops (and ends with 11006) when *cancel becomes true, when one is given.
  CAdbDevice(CAdbRunner runner, std::string serial, SAdbTimeouts timeouts = {},
             const std::atomic<bool>* cancel = nullptr)
      : m_runner(std::move(runner)), m_serial(std::move(serial)), m_timeouts(timeouts), m_cancel(cancel) {}

  const std::string& Serial() const { return m_serial; }

  // A command line for the phone's sh (quoted with DeviceShell.h). 0 with its standard output
  // when it ended with status 0.
  [[nodiscard]] DWORD Run(const std::string& command, std::string& out) override;
  // The entries of a folder (sync LIST, through `adb ls`).
  [[nodiscard]] DWORD List(const std::string& folder, std::vector<SAdbDirEntry>& entries);
  // Copies a phone file to a PC file, and back.
  [[nodiscard]] DWORD Pull(const std::string& devicePath, const std::string& localPath);
  [[nodiscard]] DWORD Push(const std::string& localPath, const std::string& devicePath, std::uint64_t size);
  // Installs an Android package from a PC file; `answer` is what the installer said
  // ("Success", or the refusal such as "INSTALL_FAILED_ALREADY_EXISTS").
  [[nodiscard]] DWORD Install(const std::string& localPath, std::string* answer);

private:
  [[nodiscard]] DWORD RunAdb(const std::vector<std::string>& arguments, DWORD timeoutMs, SAdbResult& result);

  CAdbRunner m_runner;
  std::string m_serial;
  SAdbTimeouts m_timeouts;
  const std::atomic<bool>* m_cancel;
};

// The code for what the adb client or the phone's tools wrote to standard error.
DWORD AdbErrorCode(const std::string& message);
