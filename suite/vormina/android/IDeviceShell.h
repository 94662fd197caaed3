// One command line run in a phone's shell.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

class IDeviceShell {
public:
  virtual ~IDeviceShell() = default;
  // Runs the command line (quoted with DeviceShell.h) and gives what it printed. 0 when it
  // ran and ended with status 0; a code (logged by the implementation) otherwise.
  [[nodiscard]] virtual DWORD Run(const std::string& command, std::string& out) = 0;
};
