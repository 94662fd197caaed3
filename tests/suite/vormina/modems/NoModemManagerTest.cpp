// A bus without ModemManager: no modem sources, one log line, and the phone images are
// listed as before.
#include <gtest/gtest.h>

#include <filesystem>

#include "suite/vormina/SourceCache.h"
#include "tests/suite/vormina/modems/ModemFixture.h"

namespace {

// Fixtures without a modem: no test bed is started by SetUp.
class WithoutModems : public ModemFixture {
protected:
  void SetUp() override {}
  void TearDown() override {}

  // The sources, listed twice alike, none of them the test bed's modem.
  static std::vector<DWORD> ListWithoutModems() {
    const std::vector<DWORD> first = Sources();
    EXPECT_EQ(Sources(), first);
    for (DWORD id : first) {
      HSOURCE source = 0;
      EXPECT_EQ(vorOpenSource(&source, id), 0u);
      if (source == 0) {
        continue;
      }
      const VOR_UNIQUE_ID unique = vorGetSourceObject(source)->GetUniqueId();
      EXPECT_NE(std::string(unique.data.begin(), unique.data.end()), CModemTestBed::kImei);
      EXPECT_EQ(vorCloseSource(source), 0u);
    }
    return first;
  }
};

class NoModemManager : public WithoutModems {};

TEST_F(NoModemManager, OnlyTheImagesAreListedAndOneLineSaysWhy) {
  CModemTestBed& bed = Bed(false);
  ASSERT_FALSE(bed.BusAddress().empty());
  const std::filesystem::path samples = std::filesystem::path(std::getenv("VORSHELL_BUILD_DIR")) / "bin" / "phones";
  std::size_t images = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.path().extension() == ".vorphone") {
      std::filesystem::copy_file(entry.path(),
                                 std::filesystem::path(std::getenv("VORSHELL_PHONES")) / entry.path().filename());
      ++images;
    }
  }
  ASSERT_GT(images, 0u);
  CLogLines log;
  const std::vector<DWORD> first = ListWithoutModems();
  EXPECT_GE(first.size(), images) << "every image gives at least one source";
  EXPECT_TRUE(CModemTestBed::WaitFor([&] { return log.Count("ModemManager is not running") == 1; },
                                     std::chrono::seconds(2)));
  EXPECT_EQ(log.Count("ModemManager is not running"), 1u);
}

// Every test but the modem tests runs with the provider switched off, so none of them can reach
// the machine's system bus: one line says so and no modem is ever listed. No test bed: the
// provider sees the environment every test has.
class ModemBusSwitchedOff : public WithoutModems {};

TEST_F(ModemBusSwitchedOff, NoModemSourcesAndOneLineSaysItIsOff) {
  const char* chosen = std::getenv("VORSHELL_MODEM_BUS");
  ASSERT_NE(chosen, nullptr) << "run under ctest";
  ASSERT_STREQ(chosen, "off");
  CLogLines log;
  (void)ListWithoutModems();
  EXPECT_TRUE(CModemTestBed::WaitFor([&] { return log.Count("the modem bus cannot be used (switched off)") == 1; },
                                     std::chrono::seconds(2)));
  EXPECT_EQ(log.Count("No modem sources"), 1u);
}

}  // namespace
