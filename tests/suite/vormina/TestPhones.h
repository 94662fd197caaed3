// A phones folder of its own for each test: images built from description texts, the
// library pointed at the folder through VORSHELL_PHONES.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

class CTestPhones {
public:
  CTestPhones();
  ~CTestPhones();
  CTestPhones(const CTestPhones&) = delete;
  CTestPhones& operator=(const CTestPhones&) = delete;

  // Builds <name>.vorphone from the description; fails the test on error.
  std::string AddImage(const std::string& name, const std::string& description);
  const std::string& Folder() const { return m_folder; }
  // The source ids the library lists now.
  std::vector<DWORD> SourceIds() const;
  // The id of the source with that label (0 when none).
  DWORD SourceIdByLabel(const std::u16string& label) const;

private:
  std::string m_folder;
};

// A phone with most capabilities, fast call timings and one SIM child; ids: labels
// "Test Phone" and "Test SIM".
extern const char* const kTestPhoneDescription;
