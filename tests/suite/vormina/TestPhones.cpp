/*
 * Gives a test its own temporary phones folder and fills it with images built from description
 * texts. The constructor points VORSHELL_PHONES at the folder, so an object must exist before the
 * library is asked for sources; the variable belongs to the whole process, so the object
 * constructed last decides which folder counts. The lookups keep no list of their own: they ask
 * the library each time and so see what it offers at that moment.
 */
#include "tests/suite/vormina/TestPhones.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

const char* const kTestPhoneDescription = R"(
setting call.dial_ms 60
setting call.connect_ms 60
setting call.ring_ms 5000
source phone
  uid 1 0x1234
  label "Test Phone"
  platform 1
  capability 256
  capability 512
  capability 1024
  capability 1792
  capability 2560
  capability 3072
  class SRCCLASS_PHONEBOOKME
    param SRCPARAM_NAMELENGTH u32 30
    param SRCPARAM_PBNFORMAT2 words 1 2 0x0201 30 0x0202 30
    stream 0 hex 0a0b0c
    stream 2 text "third"
  class SRCCLASS_PHONEBOOKSIM
  class SRCCLASS_SMSOUTBOX
    param SRCPARAM_MESSAGELENGTH u32 160
  class SRCCLASS_CALLLIST
  class SRCCLASS_COMMANDS
  class SRCCLASS_USSD
  class SRCCLASS_FSROOT
  ussd "*101#" "Balance 5 EUR"
  folder \%FSROOT%
  file \%FSROOT%\a.txt text "alpha"
source sim
  parent phone
  uid 4 0x1235
  label "Test SIM"
  capability 256
  class SRCCLASS_PHONEBOOKSIM
)";

CTestPhones::CTestPhones() {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/vormina-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  EXPECT_NE(made, nullptr);
  m_folder = made != nullptr ? made : "/tmp";
  ::setenv("VORSHELL_PHONES", m_folder.c_str(), 1);
}

CTestPhones::~CTestPhones() {
  // With an error code remove_all does not throw for file system errors, and a folder the test has
  // already deleted is no error.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

std::string CTestPhones::AddImage(const std::string& name, const std::string& description) {
  SImageDescription parsed;
  std::string error;
  EXPECT_EQ(ParseImageDescription(description, name, &parsed, &error), 0u) << error;
  const std::string path = m_folder + "/" + name + ".vorphone";
  EXPECT_EQ(BuildImage(parsed, path, false, &error), 0u) << error;
  return path;
}

std::vector<DWORD> CTestPhones::SourceIds() const {
  std::vector<DWORD> ids;
  EXPECT_EQ(g_SourceStorage.EnumSources(ids, 0xFFFFFFFF), 0u);
  return ids;
}

DWORD CTestPhones::SourceIdByLabel(const std::u16string& label) const {
  for (DWORD id : SourceIds()) {
    HSOURCE handle = 0;
    // A source that cannot be opened is passed over, so one bad image does not hide the others.
    // With equal labels the first id listed wins.
    if (vorOpenSource(&handle, id) != 0) {
      continue;
    }
    std::u16string text;
    vorGetSourceObject(handle)->GetLabel(text);
    (void)vorCloseSource(handle);
    if (text == label) {
      return id;
    }
  }
  return 0;
}
