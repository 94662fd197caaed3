// The dial dialog's number map filled from real phone images made for the test: stored
// backups answer before phones for the same number, a phone's two phonebooks give one entry
// per number, and a class that cannot be selected costs only itself.
//
// The device library is the phone-image library; only the selection of one class is made to
// fail, by a vorSelectClass of this program that stands in front of the library's own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/TextConv.h"
#include "src/dialogs/CResolveMap.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/streams/COutputGrowableStream.h"
#include "suite/host/image/ImageCommand.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorIds.h"
#include "tests/src/device/LogCapture.h"

namespace {

constexpr DWORD kSelectFailure = 0x0000001F;  // what the failing selection answers

// The source whose phone phonebook cannot be selected (0: none).
std::atomic<DWORD> g_unselectableSource{0};

}  // namespace

extern "C" DWORD vorSelectClass(HSOURCE source, DWORD capability, DWORD classId) {
  using Select = DWORD (*)(HSOURCE, DWORD, DWORD);
  static const auto library = reinterpret_cast<Select>(dlsym(RTLD_NEXT, "vorSelectClass"));
  const CSource* object = vorGetSourceObject(source);
  if (classId == SRCCLASS_PHONEBOOKME && object != nullptr && object->GetNumber() == g_unselectableSource.load()) {
    return kSelectFailure;
  }
  return library(source, capability, classId);
}

namespace {

struct Contact {
  const char16_t* label;
  const char16_t* number;
};

std::string ItemHex(DWORD index, const Contact& contact) {
  CPhonebookItem item(0);
  item.SetIndex(index);
  item.SetLabel(contact.label);
  EXPECT_NE(item.AddNumberPart(0x0103, contact.number, kDefaultNumberType), nullptr);
  COutputGrowableStream out;
  EXPECT_EQ(item.CreateStream(out), 0u);
  std::string hex;
  char pair[3];
  for (const unsigned char byte : out.GetData()) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
  return hex;
}

struct PhonebookClass {
  const char* name;
  std::vector<Contact> contacts;
};

// An image of one source with phonebooks: uid type 1 a phone, 0 a stored backup.
std::string Description(int uidType, const char* uid, const char* label, const std::vector<PhonebookClass>& classes) {
  std::string text = "source phone\n  uid " + std::to_string(uidType) + " " + uid + "\n  label \"" + label +
                     "\"\n  platform 1\n  status 0\n  capability 256\n";
  for (const PhonebookClass& phonebook : classes) {
    text += std::string("  class ") + phonebook.name + "\n    param SRCPARAM_ITEMBASE u32 1\n";
    for (std::size_t i = 0; i < phonebook.contacts.size(); ++i) {
      text += "    stream " + std::to_string(i) + " hex " +
              ItemHex(static_cast<DWORD>(i + 1), phonebook.contacts[i]) + "\n";
    }
  }
  return text;
}

class ResolveSources : public ::testing::Test {
protected:
  // The images are named so that the phones folder lists them in this order: the phone whose
  // phonebook cannot be selected, a phone, a stored backup, a phone with its SIM class first.
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-resolve-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    s_folder = pattern;
    Make("a-unselectable",
         Description(1, "0x0000A001", "Unselectable", {{"SRCCLASS_PHONEBOOKME", {{u"Nobody", u"+420999"}}},
                                                        {"SRCCLASS_PHONEBOOKSIM", {{u"Dora", u"+420555"}}}}));
    Make("b-phone", Description(1, "0x0000B001", "Phone B",
                                {{"SRCCLASS_PHONEBOOKME",
                                  {{u"Anna Phone", u"+420111"}, {u"Carl", u"+420333"}}},
                                 {"SRCCLASS_PHONEBOOKSIM", {{u"Carl SIM", u"+420333"}}}}));
    Make("c-backup",
         Description(0, "0x0000C001", "Backup C", {{"SRCCLASS_PHONEBOOKME", {{u"Anna Backup", u"+420111"}}}}));
    Make("d-phone", Description(1, "0x0000D001", "Phone D",
                                {{"SRCCLASS_PHONEBOOKSIM", {{u"Eva SIM", u"+420666"}}},
                                 {"SRCCLASS_PHONEBOOKME", {{u"Eva Phone", u"+420666"}}}}));
    setenv("VORSHELL_PHONES", s_folder.c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
  }
  static void Make(const std::string& name, const std::string& description) {
    const std::filesystem::path text = s_folder / (name + ".txt");
    std::ofstream(text) << description;
    std::vector<std::string> words = {"vorimage", "create", text.string(), (s_folder / (name + ".vorphone")).string()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    ASSERT_EQ(RunImageCommand(static_cast<int>(argv.size()), argv.data()), 0) << description;
    std::filesystem::remove(text);
  }

  void SetUp() override {
    ASSERT_EQ(g_SourceStorage.EnumSources(m_ids, 0xFFFFFFFF), 0u);
    ASSERT_EQ(m_ids.size(), 4u);
    for (const DWORD id : m_ids) {
      HSOURCE handle = 0;
      ASSERT_EQ(vorOpenSource(&handle, id), 0u);
      std::u16string label;
      vorGetSourceObject(handle)->GetLabel(label);
      m_labels.push_back(ToUtf8(label));
      (void)vorCloseSource(handle);
    }
    // The backup must be listed after the phone that holds the same number, or putting
    // backups first would go untested.
    ASSERT_EQ(m_labels, (std::vector<std::string>{"Unselectable", "Phone B", "Backup C", "Phone D"}));
    g_unselectableSource = m_ids[0];
  }
  void TearDown() override { g_unselectableSource = 0; }

  DWORD IdOf(const std::string& label) const {
    const auto at = std::find(m_labels.begin(), m_labels.end(), label);
    return at == m_labels.end() ? 0 : m_ids[static_cast<std::size_t>(at - m_labels.begin())];
  }
  static std::vector<SMapValueType> EntriesOf(const CResolveMap& map, const std::u16string& key) {
    std::vector<SMapValueType> found;
    for (const auto& [entryKey, value] : map.Entries()) {
      if (entryKey == key) found.push_back(value);
    }
    return found;
  }

  static std::filesystem::path s_folder;
  std::vector<DWORD> m_ids;
  std::vector<std::string> m_labels;
  LogCapture m_log;
};

std::filesystem::path ResolveSources::s_folder;

TEST_F(ResolveSources, BackupsComeFirstAndAFailedSelectionCostsOnlyItsClass) {
  CResolveMap map;
  EXPECT_EQ(map.ResolveAll(3, 1), kSelectFailure) << "the failure is returned";
  EXPECT_TRUE(m_log.Contains("Unable to select "));
  EXPECT_TRUE(m_log.Contains("Unable to process " + std::to_string(m_ids[0]) + " data source, error 0x0000001F"));

  std::u16string name;
  // The source's other class and every later source were still read.
  EXPECT_TRUE(map.Lookup(u"+420555", name, 0, false));
  EXPECT_EQ(name, u"Dora");
  EXPECT_FALSE(map.Lookup(u"+420999", name, 0, false)) << "the unselectable class was read";

  // The backup's entry comes first although the backup is listed after the phone.
  const std::vector<SMapValueType> anna = EntriesOf(map, u"+420111");
  ASSERT_EQ(anna.size(), 2u);
  EXPECT_EQ(anna[0].name, u"Anna Backup");
  EXPECT_EQ(anna[0].tag, IdOf("Backup C"));
  EXPECT_EQ(anna[1].name, u"Anna Phone");
  EXPECT_EQ(anna[1].tag, IdOf("Phone B"));
  EXPECT_TRUE(map.Lookup(u"+420111", name, 0, false));
  EXPECT_EQ(name, u"Anna Backup");
  EXPECT_TRUE(map.Lookup(u"+420111", name, IdOf("Phone B"), false));
  EXPECT_EQ(name, u"Anna Phone");
}

TEST_F(ResolveSources, APhoneAndItsSimGiveOneEntryWithTheNameReadLast) {
  struct Row {
    const char* phone;
    const char16_t* key;
    const char16_t* name;  // from the class later in the phone's class list
  };
  const Row rows[] = {
      {"Phone B", u"+420333", u"Carl SIM"},
      {"Phone D", u"+420666", u"Eva Phone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phone);
    const DWORD id = IdOf(row.phone);
    HSOURCE handle = 0;
    ASSERT_EQ(vorOpenSource(&handle, id), 0u);
    CResolveMap map;
    EXPECT_EQ(map.ResolveSource(id, handle, 3, 1), 0u);
    (void)vorCloseSource(handle);
    const std::vector<SMapValueType> entries = EntriesOf(map, row.key);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, std::u16string(row.name));
    EXPECT_EQ(entries[0].tag, id);
  }
}

}  // namespace
