// Every export refuses what it cannot work with before anything else happens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "tests/src/core/LogCapture.h"
#include "vorshell/vorShell.h"

namespace {

// One refused call and what it should leave in the log. ExpectRejected runs the call later, so
// building a table touches no export.
struct RejectCase {
  std::string name;
  // Each lambda builds its block and buffers in its own body, which keeps the pointers in the
  // block valid until the export returns.
  std::function<DWORD()> call;
  // The line the export logs for it, empty when it logs none.
  std::string line;
};

// Value-initialises the block, so pointers start null and counts start at 0, then stores the given
// size without checking it. Several content cases rely on this: a field they don't set is the very
// thing that is refused.
template <typename Block>
Block Sized(DWORD size) {
  Block block{};
  block.cbSize = size;
  return block;
}

// These arrays have static storage because WideSms and NarrowSms return blocks that point to them
// after the helper's own frame is gone.
const WCHAR* const kWideNumbers[] = {u"+420123456789"};
const char* const kNarrowNumbers[] = {"+420123456789"};

// Gives a block with one number and a text, so that a case can spoil a single field, or only the
// size, and leave the rest usable.
SHELLSMSINFOW WideSms(DWORD size) {
  SHELLSMSINFOW block = Sized<SHELLSMSINFOW>(size);
  block.ppNumbers = kWideNumbers;
  block.dwNumberCount = 1;
  block.pszText = u"hello";
  return block;
}

SHELLSMSINFOA NarrowSms(DWORD size) {
  SHELLSMSINFOA block = Sized<SHELLSMSINFOA>(size);
  block.ppNumbers = kNarrowNumbers;
  block.dwNumberCount = 1;
  block.pszText = "hello";
  return block;
}

// Blocks that are missing or whose cbSize does not match the structure. An empty line means the
// export must refuse without logging anything, so silence is checked as strictly as text.
std::vector<RejectCase> SizeCases() {
  std::vector<RejectCase> cases;
  // Null blocks.
  cases.push_back({"shellDialW null", [] { return shellDialW(nullptr); }, ""});
  cases.push_back({"shellDialA null", [] { return shellDialA(nullptr); }, ""});
  cases.push_back({"shellSendSMSW null", [] { return shellSendSMSW(nullptr); }, ""});
  cases.push_back({"shellSendSMSA null", [] { return shellSendSMSA(nullptr); }, ""});
  cases.push_back({"shellPhonebookBrowseW null", [] { return shellPhonebookBrowseW(nullptr); }, ""});
  cases.push_back({"shellBrowseForFolderW null", [] { return shellBrowseForFolderW(nullptr); },
                   "*: Invalid parameters passed to shellBrowseForFolderW!!!"});
  // The expected text names the W export for the narrow call too, here and in the later narrow
  // cases. Changing the message per variant would fail these tests.
  cases.push_back({"shellBrowseForFolderA null", [] { return shellBrowseForFolderA(nullptr); },
                   "*: Invalid parameters passed to shellBrowseForFolderW!!!"});
  cases.push_back({"shellInstallAppA null", [] { return shellInstallAppA(0, nullptr, 0); },
                   "Invalid parameter passed to shellInstallAppA"});

  // Sizes off by one either way.
  for (int delta : {-1, +1}) {
    const std::string suffix = delta < 0 ? " size-1" : " size+1";
    // delta is captured by value because the lambda runs after this loop has ended. The -1 is
    // converted to size_t before the addition and wraps, but the sum wraps back: for a 40-byte
    // block it gives 39, and +1 gives 41.
    cases.push_back({"shellDialW" + suffix,
                     [delta] {
                       SHELLDIALINFOW block = Sized<SHELLDIALINFOW>(sizeof(SHELLDIALINFOW) + delta);
                       return shellDialW(&block);
                     },
                     ""});
    cases.push_back({"shellDialA" + suffix,
                     [delta] {
                       SHELLDIALINFOA block = Sized<SHELLDIALINFOA>(sizeof(SHELLDIALINFOA) + delta);
                       return shellDialA(&block);
                     },
                     ""});
    cases.push_back({"shellSendSMSW" + suffix,
                     [delta] {
                       SHELLSMSINFOW block = WideSms(sizeof(SHELLSMSINFOW) + delta);
                       return shellSendSMSW(&block);
                     },
                     ""});
    cases.push_back({"shellSendSMSA" + suffix,
                     [delta] {
                       SHELLSMSINFOA block = NarrowSms(sizeof(SHELLSMSINFOA) + delta);
                       return shellSendSMSA(&block);
                     },
                     ""});
    cases.push_back({"shellPhonebookBrowseW" + suffix,
                     [delta] {
                       // A real 16-unit buffer with a matching length leaves the size as the only
                       // thing wrong with the block.
                       WCHAR buffer[16] = {};
                       SHELLPHONEBOOKBROWSEINFO block =
                           Sized<SHELLPHONEBOOKBROWSEINFO>(sizeof(SHELLPHONEBOOKBROWSEINFO) + delta);
                       block.pBuffer = buffer;
                       block.cchBuffer = 16;
                       return shellPhonebookBrowseW(&block);
                     },
                     ""});
    cases.push_back({"shellBrowseForFolderW" + suffix,
                     [delta] {
                       WCHAR path[16] = {};
                       SHELLBROWSEFOLDERINFOW block =
                           Sized<SHELLBROWSEFOLDERINFOW>(sizeof(SHELLBROWSEFOLDERINFOW) + delta);
                       block.pszPath = path;
                       block.cchPath = 16;
                       return shellBrowseForFolderW(&block);
                     },
                     "*: Invalid parameters passed to shellBrowseForFolderW!!!"});
    cases.push_back({"shellBrowseForFolderA" + suffix,
                     [delta] {
                       char path[16] = {};
                       SHELLBROWSEFOLDERINFOA block =
                           Sized<SHELLBROWSEFOLDERINFOA>(sizeof(SHELLBROWSEFOLDERINFOA) + delta);
                       block.pszPath = path;
                       block.cchPath = 16;
                       return shellBrowseForFolderA(&block);
                     },
                     "*: Invalid parameters passed to shellBrowseForFolderW!!!"});
  }
  return cases;
}

// Here cbSize is right wherever a block with that field is passed, so the refusal has to come from
// checking the other fields or arguments.
std::vector<RejectCase> ContentCases() {
  std::vector<RejectCase> cases;
  cases.push_back({"shellSendSMSW no numbers",
                   [] {
                     SHELLSMSINFOW block = WideSms(sizeof(SHELLSMSINFOW));
                     // The number array stays valid; a count of 0 alone must be enough for a
                     // refusal.
                     block.dwNumberCount = 0;
                     return shellSendSMSW(&block);
                   },
                   ""});
  cases.push_back({"shellSendSMSA no numbers",
                   [] {
                     SHELLSMSINFOA block = NarrowSms(sizeof(SHELLSMSINFOA));
                     block.dwNumberCount = 0;
                     return shellSendSMSA(&block);
                   },
                   ""});
  // The worker would read through these pointers.
  cases.push_back({"shellSendSMSW null number array",
                   [] {
                     SHELLSMSINFOW block = WideSms(sizeof(SHELLSMSINFOW));
                     block.ppNumbers = nullptr;
                     return shellSendSMSW(&block);
                   },
                   ""});
  cases.push_back({"shellSendSMSW null number",
                   [] {
                     // The first entry is good and the null sits at index 1, so a check that looks
                     // only at the first number, or only at the array pointer, would miss it.
                     const WCHAR* numbers[] = {u"1", nullptr};
                     SHELLSMSINFOW block = WideSms(sizeof(SHELLSMSINFOW));
                     block.ppNumbers = numbers;
                     block.dwNumberCount = 2;
                     return shellSendSMSW(&block);
                   },
                   ""});
  cases.push_back({"shellSendSMSA null text",
                   [] {
                     SHELLSMSINFOA block = NarrowSms(sizeof(SHELLSMSINFOA));
                     block.pszText = nullptr;
                     return shellSendSMSA(&block);
                   },
                   ""});
  cases.push_back({"shellPhonebookBrowseW no buffer",
                   [] {
                     SHELLPHONEBOOKBROWSEINFO block = Sized<SHELLPHONEBOOKBROWSEINFO>(sizeof(SHELLPHONEBOOKBROWSEINFO));
                     // pBuffer is still null from Sized, so a length of 16 promises room that does
                     // not exist.
                     block.cchBuffer = 16;
                     return shellPhonebookBrowseW(&block);
                   },
                   ""});
  cases.push_back({"shellPhonebookBrowseW empty buffer",
                   [] {
                     WCHAR buffer[1] = {};
                     SHELLPHONEBOOKBROWSEINFO block = Sized<SHELLPHONEBOOKBROWSEINFO>(sizeof(SHELLPHONEBOOKBROWSEINFO));
                     // The pointer is good but cchBuffer is left at 0, the reverse of the case
                     // above.
                     block.pBuffer = buffer;
                     return shellPhonebookBrowseW(&block);
                   },
                   ""});
  // A path buffer of length 0 would be terminated one unit before its start.
  cases.push_back({"shellBrowseForFolderW empty path buffer",
                   [] {
                     WCHAR path[1] = {};
                     SHELLBROWSEFOLDERINFOW block = Sized<SHELLBROWSEFOLDERINFOW>(sizeof(SHELLBROWSEFOLDERINFOW));
                     block.pszPath = path;
                     return shellBrowseForFolderW(&block);
                   },
                   "*: Invalid parameters passed to shellBrowseForFolderW!!!"});
  cases.push_back({"shellBrowseForFolderA no path buffer",
                   [] {
                     SHELLBROWSEFOLDERINFOA block = Sized<SHELLBROWSEFOLDERINFOA>(sizeof(SHELLBROWSEFOLDERINFOA));
                     // pszPath is left null while the length claims 16 units, so checking the
                     // length alone would not catch this.
                     block.cchPath = 16;
                     return shellBrowseForFolderA(&block);
                   },
                   "*: Invalid parameters passed to shellBrowseForFolderW!!!"});
  cases.push_back({"shellInstallAppW not a source",
                   [] {
                     // The block carries a path, which leaves the first argument as the value
                     // under test.
                     SHELLINSTALLINFOW block{u"/tmp/app.jar", 0, 0, 0, 0};
                     return shellInstallAppW(0x12345678, &block, 0);
                   },
                   "Invalid parameter passed to shellInstallAppW"});
  cases.push_back({"shellInstallAppW source 0", [] { return shellInstallAppW(0, nullptr, 0); },
                   "Invalid parameter passed to shellInstallAppW"});
  cases.push_back({"shellExecuteW no operation",
                   [] { return shellExecuteW(0, 0, nullptr, u"/tmp/a.txt", nullptr, nullptr); },
                   "*: Invalid parameter passed to shellExecuteW()!!!"});
  cases.push_back({"shellExecuteW no file", [] { return shellExecuteW(0, 0, u"open", nullptr, nullptr, nullptr); },
                   "*: Invalid parameter passed to shellExecuteW()!!!"});
  // Operation and file are both given, so the 0 in the first argument is what has to be refused.
  cases.push_back({"shellExecuteA no source", [] { return shellExecuteA(0, 0, "open", "a.txt", nullptr, nullptr); },
                   "*: Invalid parameter passed to shellExecuteA()!!!"});
  // Passing 1 as the first argument avoids the refusal tested just above, so the null file is what
  // remains to be caught.
  cases.push_back({"shellExecuteA no file", [] { return shellExecuteA(1, 0, "open", nullptr, nullptr, nullptr); },
                   "*: Invalid parameter passed to shellExecuteA()!!!"});
  return cases;
}

// Runs the cases in order. EXPECT checks do not stop the loop, so one failing case still lets the
// later ones run, and the streamed name tells which one failed.
void ExpectRejected(const std::vector<RejectCase>& cases) {
  for (const RejectCase& c : cases) {
    // A new capture for each case, created before the call, keeps one case's lines from satisfying
    // or breaking the check of the next.
    CLogCapture log;
    EXPECT_EQ(c.call(), ERROR_INVALID_PARAMETER) << c.name;
    if (c.line.empty()) {
      // The streamed message is evaluated only when the check fails, which means there is at least
      // one line. That is why front() is not reached on an empty list.
      EXPECT_TRUE(log.Lines().empty()) << c.name << " logged: " << log.Lines().front().text;
    } else {
      EXPECT_TRUE(log.Has(2, c.line)) << c.name;
    }
  }
}

TEST(ExportRejectTest, NullBlocksAndSizesOffByOneGive87) { ExpectRejected(SizeCases()); }

// Kept apart from the size test so that a failure shows at once whether the size check or a later
// field check has changed.
TEST(ExportRejectTest, BlocksTheDialogsCouldNotWorkWithGive87) { ExpectRejected(ContentCases()); }

}  // namespace
