// The module as the host sees it: libvorShell.so loaded with dlopen and its exports looked up
// by name, the way the suite's main application uses it.
#pragma once

#include <string>

#include "vorshell/vorShell.h"

class CShellModule {
public:
  CShellModule() = default;
  CShellModule(const CShellModule&) = delete;
  CShellModule& operator=(const CShellModule&) = delete;
  ~CShellModule();

  // Loads the module from `path`, or from DefaultModulePath() when `path` is empty, and
  // looks up every export. False with *error set when the module or an export is missing.
  [[nodiscard]] bool Load(const std::string& path, std::string* error);
  bool IsLoaded() const { return m_library != nullptr; }

  // The host's folder (where the executable lies), without a trailing '/'.
  static std::string HostFolder();
  // Where the host's module is: beside the host in the build tree, else in the private
  // library folder of the installed layout (reached from the host's folder).
  static std::string DefaultModulePath();

  DWORD (*InitLibrary)() = nullptr;
  DWORD (*FreeLibrary)() = nullptr;
  int (*QueryShutdown)() = nullptr;  // "_shellQueryShutdown@0"
  decltype(&shellDialW) DialW = nullptr;
  decltype(&shellDialA) DialA = nullptr;
  decltype(&shellSendSMSW) SendSMSW = nullptr;
  decltype(&shellSendSMSA) SendSMSA = nullptr;
  decltype(&shellExecuteW) ExecuteW = nullptr;
  decltype(&shellExecuteA) ExecuteA = nullptr;
  decltype(&shellInstallAppW) InstallAppW = nullptr;
  decltype(&shellInstallAppA) InstallAppA = nullptr;
  decltype(&shellPhonebookBrowseW) PhonebookBrowseW = nullptr;
  decltype(&shellBrowseForFolderW) BrowseForFolderW = nullptr;
  decltype(&shellBrowseForFolderA) BrowseForFolderA = nullptr;

private:
  void ClearExports();

  void* m_library = nullptr;
};
