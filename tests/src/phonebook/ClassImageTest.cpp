// Class reading and phonebook parameters against a real phone image, made for the test with
// the image tool: a phonebook with a damaged stream and an empty one between good ones, read
// through the cache and directly, cancelled while caching, and converted with the class's
// own parameters.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/ClassCachedNotification.h"
#include "src/streams/COutputGrowableStream.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

extern char** environ;

namespace {

constexpr DWORD kClass = SRCCLASS_PHONEBOOKME;

std::string Hex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
  return hex;
}

std::string ItemHex(DWORD index, const std::u16string& label, const char16_t* mobile) {
  CPhonebookItem item(0);
  item.SetIndex(index);
  item.SetLabel(label);
  if (mobile != nullptr) {
    item.AddNumberPart(0x0103, mobile, kDefaultNumberType);
  }
  COutputGrowableStream out;
  EXPECT_EQ(item.CreateStream(out), 0u);
  return Hex(out.GetData());
}

int RunTool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::pair<HWND, std::pair<WPARAM, LPARAM>>> g_sent;
LRESULT RecordSent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VOR_CLASS_CACHED) {
    g_sent.push_back({window, {wParam, lParam}});
  }
  return 0;
}

class ClassImageTest : public ::testing::Test {
protected:
  // One image for the whole suite, in a folder of its own that the device library is pointed
  // at before it first looks for phones.
  static void SetUpTestSuite() {
    const char* build = std::getenv("VORSHELL_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "run through ctest, or set VORSHELL_BUILD_DIR";
    const std::filesystem::path tool = std::filesystem::path(build) / "bin" / "vorimage";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;

    std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-classes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    s_folder = pattern;
    const std::filesystem::path description = s_folder / "class-test.txt";
    {
      std::ofstream text(description);
      text << "source phone\n"
              "  uid 1 0x00C1A550\n"
              "  label \"Class Test Phone\"\n"
              "  capability 256\n"
              "  class SRCCLASS_PHONEBOOKME\n"
              "    param SRCPARAM_NAMELENGTH u32 6\n"
              "    param SRCPARAM_ITEMBASE u32 1\n"
              "    param SRCPARAM_SAMELABELS u32 0\n"
              "    param SRCPARAM_PBNFORMAT2 words 1 2 0x0201 30 0x0202 30 1 1 0x0103 20\n"
           << "    stream 0 hex " << ItemHex(1, u"Alice", u"+420111") << "\n"
           // A label length of 0x3000 code units: more than any label may have.
           << "    stream 1 hex 020000000030000041004200\n"
           << "    stream 2 hex " << ItemHex(3, u"Bob", u"222") << "\n"
           << "    stream 4 hex " << ItemHex(5, u"Bob", nullptr) << "\n";
    }
    ASSERT_EQ(RunTool({tool.string(), "create", description.string(), (s_folder / "class-test.vorphone").string()}), 0);
    std::filesystem::remove(description);
    setenv("VORSHELL_PHONES", s_folder.c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
  }

  void SetUp() override {
    std::vector<DWORD> ids;
    ASSERT_EQ(g_SourceStorage.EnumSources(ids, 0xFFFFFFFF), 0u);
    ASSERT_EQ(ids.size(), 1u);
    m_sourceId = ids[0];
    ASSERT_EQ(vorOpenSource(&m_handle, m_sourceId), 0u);
    g_sent.clear();
    SetClassCachedSender(&RecordSent);
    g_App.SetMainWindow(0x4242);
  }
  void TearDown() override {
    SetClassCachedSender(nullptr);
    g_App.SetMainWindow(0);
    if (m_handle != 0) {
      vorCloseSource(m_handle);
    }
  }

  static void ExpectClassContent(const CPhonebook& phonebook) {
    ASSERT_EQ(phonebook.GetStreamCount(), 5u);
    EXPECT_EQ(phonebook.GetItem(0)->GetLabel(), u"Alice");
    ASSERT_EQ(phonebook.GetItem(0)->GetPartCount(), 1u);
    EXPECT_EQ(phonebook.GetItem(0)->GetPart(0)->GetValue(), u"+420111");
    // The damaged stream is kept, marked, and does not disturb its neighbours.
    EXPECT_NE(phonebook.GetItem(1)->GetFlags() & STREAM_FLAG_DAMAGED, 0u);
    EXPECT_TRUE(phonebook.GetItem(1)->GetLabel().empty());
    EXPECT_EQ(phonebook.GetItem(2)->GetLabel(), u"Bob");
    EXPECT_TRUE(phonebook.GetItem(3)->IsEmpty());  // a number without a row is an empty stream
    EXPECT_EQ(phonebook.GetItem(4)->GetIndex(), 5u);
    for (DWORD number = 0; number < 5; ++number) {
      EXPECT_EQ(phonebook.GetItem(number)->GetFlags() & STREAM_FLAG_NOT_READ, 0u) << number;
    }
  }

  static std::filesystem::path s_folder;
  DWORD m_sourceId = 0;
  HSOURCE m_handle = 0;
};

std::filesystem::path ClassImageTest::s_folder;

TEST_F(ClassImageTest, SafeReadThroughTheCache) {
  for (bool invalidate : {false, true}) {
    SCOPED_TRACE(invalidate);
    g_sent.clear();
    CPhonebook phonebook;
    ASSERT_EQ(phonebook.SafeReadClass(m_handle, kClass, invalidate, nullptr), 0u);
    ExpectClassContent(phonebook);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].first, 0x4242u);
    EXPECT_EQ(g_sent[0].second.first, vorGetSourceObject(m_handle)->GetNumber());
    EXPECT_EQ(static_cast<DWORD>(g_sent[0].second.second), kClass);
  }
}

TEST_F(ClassImageTest, ReadDirectly) {
  CPhonebook phonebook;
  ASSERT_EQ(phonebook.ReadClass(m_handle, kClass, nullptr), 0u);
  ExpectClassContent(phonebook);
  EXPECT_TRUE(g_sent.empty());  // only a read through the cache tells the host
}

// The user stops the read while the library fills its cache: nothing is decoded.
TEST_F(ClassImageTest, TerminatedWhileCaching) {
  class CStopOnCache : public CClass::CSafeReadClassProgress {
  public:
    explicit CStopOnCache(HSOURCE handle) : m_handle(handle) {}
    void OnAnnounce(DWORD) override {}
    void OnCount(DWORD count) override { m_count = count; }
    void OnCachePosition(DWORD, DWORD, DWORD, DWORD, DWORD) override {
      if (!m_stopped) {
        m_stopped = true;
        vorTerminateSourceOp(m_handle);
      }
    }
    void OnReadPosition(DWORD) override { m_decoded = true; }

    HSOURCE m_handle;
    DWORD m_count = 0;
    bool m_stopped = false;
    bool m_decoded = false;
  };
  CStopOnCache progress(m_handle);
  CPhonebook phonebook;
  EXPECT_EQ(phonebook.SafeReadClass(m_handle, kClass, true, &progress), VOR_E_CANCELLED);
  EXPECT_EQ(progress.m_count, 5u);
  EXPECT_TRUE(progress.m_stopped);
  EXPECT_FALSE(progress.m_decoded);
  EXPECT_EQ(phonebook.GetStreamCount(), 0u);
  EXPECT_TRUE(g_sent.empty());

  // The handle works on after the stop.
  CPhonebook again;
  ASSERT_EQ(again.SafeReadClass(m_handle, kClass, false, nullptr), 0u);
  EXPECT_EQ(again.GetStreamCount(), 5u);
}

TEST_F(ClassImageTest, ParametersOfTheClassConvertThePhonebook) {
  CPhonebookParameters parameters;
  ASSERT_EQ(parameters.ReadParameters(m_handle, kClass, 0), 0u);
  EXPECT_EQ(parameters.GetNameLength(), 6u);
  EXPECT_EQ(parameters.GetSameLabels(), 0u);
  EXPECT_EQ(parameters.GetTypeLimit(0x0103), 20u);
  EXPECT_TRUE(parameters.HasFlag(PBPARAM_EMPTYITEMS));  // not in the image: the default

  CPhonebook phonebook;
  ASSERT_EQ(phonebook.SafeReadClass(m_handle, kClass, false, nullptr), 0u);
  DWORD flags = 0;
  ASSERT_EQ(phonebook.ApplyParameters(parameters, parameters.GetStreamCounter(), flags, false), 0u);
  // Labels: "Alice" fits the 6 characters; the second "Bob" becomes "Bob #2".
  EXPECT_EQ(phonebook.GetItem(0)->GetLabel(), u"Alice");
  EXPECT_EQ(phonebook.GetItem(2)->GetLabel(), u"Bob");
  EXPECT_EQ(phonebook.GetItem(4)->GetLabel(), u"Bob #2");
  EXPECT_EQ(phonebook.GetItem(0)->GetPart(0)->GetType(), 0x0103);
}

}  // namespace
