// The phonebook loading task against phone images made for these tests (testdata/
// contacts-phone.txt): a phone labelled "100% phone" with four phonebook streams (one an empty position), and its SIM
// "Basic SIM %d", which has only the SIM class.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/TextConv.h"
#include "src/contacts/CLoadPhonebookTask.h"
#include "src/contacts/CAccountEntryPart.h"
#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CDatetimeEntryPart.h"
#include "src/contacts/CExtraEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/COperationLogger.h"
#include "src/contacts/CPhonebook.h"
#include "src/contacts/CPictureEntryPart.h"
#include "src/contacts/CUnknownEntryPart.h"
#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "src/device/SourceWalk.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "suite/resources/Resources.h"
#include "suite/support/CTaskScheduler.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/src/core/LogCapture.h"

namespace newapi {
namespace {

// The outcomes the tasks report.
class CRecordingLogger : public COperationLogger {
public:
  // LogSuccess files a report with code 0 and success true, while LogError keeps the code it was
  // given, so a test can tell a success from an error whose code happens to be 0.
  struct Report {
    std::u16string text;
    DWORD code;
    bool success;
  };
  void LogSuccess(const std::u16string& text) override {
    std::lock_guard lock(m_mutex);
    m_reports.push_back({text, 0, true});
  }
  void LogError(const std::u16string& text, DWORD code) override {
    std::lock_guard lock(m_mutex);
    m_reports.push_back({text, code, false});
  }
  // Returns a copy made under the lock, because the task reports from a scheduler thread while the
  // test thread reads. The copy does not change if another report arrives later.
  std::vector<Report> Reports() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
  }

private:
  mutable std::mutex m_mutex;
  std::vector<Report> m_reports;
};

// A loading task that keeps what it showed, and can hold its thread at the first progress
// report until the test lets it go: the test cancels while the read is under way.
class CWatchedLoadTask : public CLoadPhonebookTask {
public:
  using CLoadPhonebookTask::CLoadPhonebookTask;

  void SetProgressRange(DWORD low, DWORD high) override {
    {
      // The inner block frees m_mutex before the base method runs, so the base call is never made
      // with the lock held. Keeping the maximum means a later, smaller range cannot hide an
      // earlier one: after ranges up to 400 and then 4, Highest still gives 400.
      std::lock_guard lock(m_mutex);
      m_highest = std::max(m_highest, high);
    }
    CLoadPhonebookTask::SetProgressRange(low, high);
  }
  void SetProgressPos(DWORD position) override {
    std::unique_lock lock(m_mutex);
    // m_held makes the hold happen once, so later progress reports pass straight through. The wait
    // gives up m_mutex, which lets WaitUntilHeld and Release take it. Checking m_released as the
    // condition means a Release that comes before the wait is not lost, and the 20 second limit
    // lets the task go on if the test never releases it.
    if (m_holdAtProgress && !m_held) {
      m_held = true;
      m_changed.notify_all();
      m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
    }
    // The lock has to go before the base call, for the same reason as in SetProgressRange.
    lock.unlock();
    CLoadPhonebookTask::SetProgressPos(position);
  }
  void SetDescription(const std::u16string& text) override {
    {
      std::lock_guard lock(m_mutex);
      // Texts are kept in the order shown, which lets a test compare the first and the last of
      // them.
      m_descriptions.push_back(text);
    }
    CLoadPhonebookTask::SetDescription(text);
  }

  // Sets the flag without taking m_mutex, so call it before the task is handed to the scheduler,
  // when no other thread can be reading it.
  void HoldAtProgress() { m_holdAtProgress = true; }
  // Gives true once the task thread is parked in SetProgressPos, and false if 20 seconds pass
  // without a progress report. A task that fails early therefore fails the test instead of hanging
  // it.
  bool WaitUntilHeld() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  DWORD Highest() const {
    std::lock_guard lock(m_mutex);
    return m_highest;
  }
  std::vector<std::u16string> Descriptions() const {
    std::lock_guard lock(m_mutex);
    return m_descriptions;
  }

private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_holdAtProgress = false;
  bool m_held = false;
  bool m_released = false;
  DWORD m_highest = 0;
  std::vector<std::u16string> m_descriptions;
};

// Expected messages are built from the module's own string table, so the tests compare against the
// resource text and hold no wording of their own.
std::u16string Resource(UINT id) { return vorLoadString(GetModuleResourceHandle(), id); }

std::u16string ClassText(DWORD classId) {
  WCHAR text[260] = {};
  // A failed lookup is noted with EXPECT because ASSERT macros cannot be used in a function that
  // returns a value. The caller carries on with whatever text the buffer holds.
  EXPECT_EQ(vorGetItemTextW(VOR_ITEM_CLASS_NAME, classId, text, 260), 0u);
  return WStr(text);
}

class LoadPhonebookTaskTest : public ::testing::Test {
protected:
  // Runs once, ahead of the first SetUp, so the variable is in place before any test walks the
  // sources. The final 1 replaces a value already set in the environment.
  static void SetUpTestSuite() { setenv("VORSHELL_PHONES", CONTACTS_TEST_PHONES, 1); }

  void SetUp() override {
    // Source ids are looked up by label because the tests do not know them beforehand. The
    // callback returns 0 in every case, even when a label cannot be read, so one such source does
    // not keep the others from being found.
    ASSERT_EQ(WalkAllSources([this](DWORD id, CVorDataSource& source) -> DWORD {
                std::u16string label;
                if (source.GetLabel(label) != 0) {
                  return 0;
                }
                if (label == u"100% phone") {
                  m_phone = id;
                } else if (label == u"Basic SIM %d") {
                  m_sim = id;
                } else if (label == u"Demo Phone") {
                  m_demo = id;
                }
                return 0;
              }),
              0u);
    // Only the two images made for these tests are required. m_demo may stay 0, and the test that
    // needs it checks for that itself.
    ASSERT_NE(m_phone, 0u);
    ASSERT_NE(m_sim, 0u);
  }

  // The task gets plain pointers to the fixture's phonebook and logger and to the caller's
  // parameters, so it must have finished before any of them is destroyed. RunTask sees to that by
  // waiting. Passing no parameters hands the task a null pointer.
  std::shared_ptr<CWatchedLoadTask> MakeTask(DWORD source, DWORD classId, DWORD mode,
                                             CPhonebookParameters* parameters = nullptr) {
    return std::make_shared<CWatchedLoadTask>(source, classId, &m_phonebook, parameters, &m_logger, mode);
  }
  DWORD RunTask(const std::shared_ptr<CWatchedLoadTask>& task) {
    const basic::CTaskPtr held = m_scheduler.AddTask(basic::CTaskPtr(task), true, true, false, 0);
    EXPECT_EQ(held->Wait(INFINITE), 0u);
    // The result is read only after the wait, since the task runs on another thread. The held
    // pointer keeps the task alive until then.
    return held->m_result;
  }
  // A failed ASSERT in here leaves only this helper, and the calling test goes on with its
  // remaining checks.
  void ExpectLoadedPhone() {
    ASSERT_EQ(m_phonebook.GetStreamCount(), 4u);
    const auto* ann = static_cast<const CPhonebookItem*>(m_phonebook.FindStream(0));
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetLabel(), u"Annie");
    EXPECT_EQ(ann->GetNameField(0x0202), u"Lee");
    ASSERT_EQ(ann->GetPartCount(), 3u);
    EXPECT_EQ(ann->GetPart(0)->GetValue(), u"420777123");
    // The empty position still takes up a stream, which is why the count is four although only
    // three items have content.
    EXPECT_TRUE(static_cast<const CPhonebookItem*>(m_phonebook.FindStream(1))->IsEmpty());
    for (DWORD n = 0; n < 4; ++n) {
      const CClassStream* item = m_phonebook.FindStream(n);
      // An item's index is the class's item base plus its stream number: with base 1, stream 0 has
      // index 1 and stream 3 has index 4.
      EXPECT_EQ(static_cast<const CPhonebookItem*>(item)->GetIndex(), 1 + n) << "item base 1";
      EXPECT_FALSE(item->IsModified()) << n;
    }
  }

  basic::CTaskScheduler m_scheduler{2};
  ::CPhonebook m_phonebook;
  CRecordingLogger m_logger;
  // Zero means the source was not found.
  DWORD m_phone = 0;
  DWORD m_sim = 0;
  DWORD m_demo = 0;  // the shipped demo phone, when the build made it
};

TEST_F(LoadPhonebookTaskTest, AFullReadLoadsThePhonebookAndReportsSuccess) {
  CLogCapture log;
  CPhonebookParameters parameters;
  // Seeded with a value the phone does not use, so the later check for 1 proves that the task
  // overwrote it.
  parameters.SetItemBase(7);
  auto task = MakeTask(m_phone, SRCCLASS_PHONEBOOKME, CLoadPhonebookTask::kModeFullRead, &parameters);
  ASSERT_EQ(RunTask(task), 0u);

  ExpectLoadedPhone();
  EXPECT_EQ(parameters.GetItemBase(), 1u) << "the caller's parameters were read";
  // Four streams at 100 steps each give 400. The direct read in the next test tops out at 4, so
  // this number also shows which way the data was read.
  EXPECT_EQ(task->Highest(), 400u) << "the cached read counts 100 steps per stream";
  EXPECT_TRUE(log.Contains("Invalidating 0x01008000 class"));
  // The image offers no account description: asked for, missing, and the load goes on.
  EXPECT_TRUE(log.Contains("Failed to get the size of parameter, 0x00000648"));
  EXPECT_FALSE(log.Contains("Failed to get accounts xml"));

  const auto reports = m_logger.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].success);
  EXPECT_EQ(reports[0].text, FormatTextMessage(Resource(958), {ClassText(SRCCLASS_PHONEBOOKME), u"100% phone"}));
  EXPECT_EQ(task->GetClassName(), ClassText(SRCCLASS_PHONEBOOKME));
}

TEST_F(LoadPhonebookTaskTest, ACachedReadThatFindsTheItemsSkipsTheFullRead) {
  CLogCapture log;
  auto task = MakeTask(m_phone, SRCCLASS_PHONEBOOKME, CLoadPhonebookTask::kModeCachedReadFirst);
  ASSERT_EQ(RunTask(task), 0u);

  ExpectLoadedPhone();
  EXPECT_EQ(task->Highest(), 4u) << "the direct read counts streams";
  EXPECT_FALSE(log.Contains("Invalidating")) << "no full read";
  EXPECT_FALSE(log.Contains("Failed to get the size of parameter")) << "no account request";
  ASSERT_EQ(m_logger.Reports().size(), 1u);
  EXPECT_TRUE(m_logger.Reports()[0].success);
}

TEST_F(LoadPhonebookTaskTest, ACachedReadThatFindsNothingFallsBackToTheFullRead) {
  CLogCapture log;
  // The phone's SIM class holds no items, so the cached read comes back empty and the full read
  // follows, as the invalidation line in the log shows. Finding nothing there either is still a
  // success: the result is 0 with no streams.
  auto task = MakeTask(m_phone, SRCCLASS_PHONEBOOKSIM, CLoadPhonebookTask::kModeCachedRead);
  ASSERT_EQ(RunTask(task), 0u);
  EXPECT_EQ(m_phonebook.GetStreamCount(), 0u);
  EXPECT_TRUE(log.Contains("Invalidating 0x0100C000 class"));
  EXPECT_TRUE(log.Contains("Failed to get the size of parameter, 0x00000648"));
}

TEST_F(LoadPhonebookTaskTest, TheShippedDemoPhoneLoadsInBothModes) {
  if (m_demo == 0) {
    GTEST_SKIP() << "the sample images were not built";
  }
  // Each pass has its own phonebook, logger and parameters, so the single report and the item base
  // of 1 must come from that pass and cannot be left over from the one before.
  for (const DWORD mode : {CLoadPhonebookTask::kModeFullRead, CLoadPhonebookTask::kModeCachedReadFirst}) {
    ::CPhonebook phonebook;
    CRecordingLogger logger;
    CPhonebookParameters parameters;
    auto task = std::make_shared<CWatchedLoadTask>(m_demo, SRCCLASS_PHONEBOOKME, &phonebook, &parameters, &logger, mode);
    const basic::CTaskPtr held = m_scheduler.AddTask(basic::CTaskPtr(task), true, true, false, 0);
    ASSERT_EQ(held->Wait(INFINITE), 0u);
    EXPECT_EQ(held->m_result, 0u) << mode;
    EXPECT_EQ(parameters.GetItemBase(), 1u);
    EXPECT_TRUE(parameters.IsTypeSupported(0x0103)) << "the demo phone's format description was read";
    ASSERT_EQ(logger.Reports().size(), 1u);
    EXPECT_EQ(logger.Reports()[0].text,
              FormatTextMessage(Resource(958), {ClassText(SRCCLASS_PHONEBOOKME), u"Demo Phone"}));
  }
}

TEST_F(LoadPhonebookTaskTest, ItemsAreNumberedFromTheClassesItemBase) {
  auto task = MakeTask(m_sim, SRCCLASS_PHONEBOOKSIM, CLoadPhonebookTask::kModeFullRead);
  ASSERT_EQ(RunTask(task), 0u);
  ASSERT_EQ(m_phonebook.GetStreamCount(), 1u);
  const auto* bob = static_cast<const CPhonebookItem*>(m_phonebook.FindStream(0));
  EXPECT_EQ(bob->GetLabel(), u"Bob");
  // The SIM class has item base 0, so stream 0 gets index 0, where the same stream on the phone
  // gets 1.
  EXPECT_EQ(bob->GetIndex(), 0u) << "item base 0";
  EXPECT_FALSE(bob->IsModified());
}

TEST_F(LoadPhonebookTaskTest, OtherModesReadOnlyTheParameters) {
  CPhonebookParameters parameters;
  parameters.SetItemBase(7);
  // With mode 5 the run succeeds and still replaces the seeded item base 7 with 1, but it puts no
  // stream in the phonebook.
  auto task = MakeTask(m_phone, SRCCLASS_PHONEBOOKME, 5, &parameters);
  ASSERT_EQ(RunTask(task), 0u);
  EXPECT_EQ(m_phonebook.GetStreamCount(), 0u);
  EXPECT_EQ(parameters.GetItemBase(), 1u);
}

TEST_F(LoadPhonebookTaskTest, ASourceWithoutTheClassFailsBeforeReading) {
  // The SIM source opens but lacks the phone class, so the task fails before it shows any
  // description. The error report still names both the class and the source.
  auto task = MakeTask(m_sim, SRCCLASS_PHONEBOOKME, CLoadPhonebookTask::kModeCachedReadFirst);
  EXPECT_EQ(RunTask(task), VOR_E_NO_SUCH_CLASS);
  EXPECT_EQ(m_phonebook.GetStreamCount(), 0u);
  EXPECT_TRUE(task->Descriptions().empty()) << "Run never started";

  const auto reports = m_logger.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].success);
  EXPECT_EQ(reports[0].code, VOR_E_NO_SUCH_CLASS);
  EXPECT_EQ(reports[0].text, FormatTextMessage(Resource(957), {ClassText(SRCCLASS_PHONEBOOKME), u"Basic SIM %d"}));
  // The message text keeps its placeholder, and the code travels beside it as a separate argument
  // of LogError.
  EXPECT_NE(reports[0].text.find(u"<error>"), std::u16string::npos) << "left for the logger to fill";
}

TEST_F(LoadPhonebookTaskTest, ASourceThatDoesNotOpenReportsItsError) {
  // An id that matches no source. The exact error is left open: it only has to be nonzero and the
  // same in the task's result and in the report.
  auto task = MakeTask(0x7FFF0000, SRCCLASS_PHONEBOOKME, CLoadPhonebookTask::kModeFullRead);
  const DWORD result = RunTask(task);
  EXPECT_NE(result, 0u);
  ASSERT_EQ(m_logger.Reports().size(), 1u);
  EXPECT_EQ(m_logger.Reports()[0].code, result);
}

TEST_F(LoadPhonebookTaskTest, APercentInTheSourceNameIsShownNotFormatted) {
  struct Case {
    DWORD source;
    DWORD classId;
    const char16_t* label;
    const char16_t* count;
  };
  for (const Case c : {Case{m_phone, SRCCLASS_PHONEBOOKME, u"100% phone", u" (4/4)"},
                       Case{m_sim, SRCCLASS_PHONEBOOKSIM, u"Basic SIM %d", u" (1/1)"}}) {
    auto task = MakeTask(c.source, c.classId, CLoadPhonebookTask::kModeCachedReadFirst);
    ASSERT_EQ(RunTask(task), 0u);
    // The label goes in as an argument, so its percent sign must come out unchanged. Were the
    // finished text used as a format again, the "%d" in "Basic SIM %d" would be taken for a
    // placeholder.
    const std::u16string reading = FormatTextMessage(Resource(959), {ClassText(c.classId), c.label});
    const auto descriptions = task->Descriptions();
    ASSERT_FALSE(descriptions.empty());
    EXPECT_EQ(descriptions.front(), reading);
    // The last description adds the stream count to the same text, so for the phone it ends in
    // "100% phone" wherever the resource places it, followed by " (4/4)".
    EXPECT_EQ(descriptions.back(), reading + c.count);
    for (const std::u16string& text : descriptions) {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(text.rfind(reading, 0), 0u) << ToUtf8(text);
    }
    (void)m_phonebook.FreeContent();
  }
}

TEST_F(LoadPhonebookTaskTest, CancellingWhileTheReadRunsEndsItWithTheCancelCode) {
  for (const DWORD mode : {CLoadPhonebookTask::kModeFullRead, CLoadPhonebookTask::kModeCachedReadFirst}) {
    ::CPhonebook phonebook;
    CRecordingLogger logger;
    auto task = std::make_shared<CWatchedLoadTask>(m_phone, SRCCLASS_PHONEBOOKME, &phonebook, nullptr, &logger, mode);
    // The order matters: ask for the hold, start the task, wait until it is parked, cancel, then
    // release. Releasing before the cancel could let the read finish first, and the task would
    // then report success.
    task->HoldAtProgress();
    const basic::CTaskPtr held = m_scheduler.AddTask(basic::CTaskPtr(task), true, true, false, 0);
    ASSERT_TRUE(task->WaitUntilHeld()) << mode;
    EXPECT_TRUE(held->Cancel(VOR_E_CANCELLED));
    task->Release();
    ASSERT_EQ(held->Wait(INFINITE), 0u);
    EXPECT_EQ(held->m_result, VOR_E_CANCELLED) << mode;
    // The hold comes at the first progress report, so the cancel arrives before all four streams
    // are in.
    EXPECT_LT(phonebook.GetStreamCount(), 4u) << mode << ": the read stopped early";
    ASSERT_EQ(logger.Reports().size(), 1u);
    EXPECT_EQ(logger.Reports()[0].code, VOR_E_CANCELLED);
  }
}

// Types are listed in entry order, repeats included, so a comparison checks the order and the
// number of entries as well as their kinds.
std::vector<WORD> TypesOf(const CContact& contact) {
  std::vector<WORD> types;
  for (const auto& entry : contact.GetEntries()) {
    types.push_back(entry->GetType());
  }
  return types;
}

// Gives null when the entry holds another kind of part, so the ASSERT_NE before each use also
// checks the part's class. An index past the end throws from at().
template <typename Part>
const Part* PartAt(const CContact& contact, std::size_t index) {
  return dynamic_cast<const Part*>(contact.GetEntries().at(index)->GetPart());
}

TEST_F(LoadPhonebookTaskTest, ALoadedPhonebookConvertsIntoContacts) {
  ASSERT_EQ(RunTask(MakeTask(m_phone, SRCCLASS_PHONEBOOKME, CLoadPhonebookTask::kModeCachedReadFirst)), 0u);
  // Both settings have to give the same contacts, because a fresh load leaves nothing modified for
  // the flag to act on.
  for (const bool keepModified : {false, true}) {
    newapi::CPhonebook contacts(0);
    ASSERT_EQ(contacts.Build(m_phonebook, keepModified), 0u);
    // Contacts are keyed by stream number, so the four streams give keys 0, 2 and 3, with a gap at
    // the empty position. The key is not the item's index: the contact at key 0 has index 1.
    ASSERT_EQ(contacts.GetContacts().size(), 3u);
    EXPECT_EQ(contacts.GetContacts().count(1), 0u) << "the empty position gives no contact";

    const CContact& ann = *contacts.GetContacts().at(0);
    EXPECT_EQ(TypesOf(ann), (std::vector<WORD>{0x0201, 0x0202, 0x0103, 0x0207, 0x0502, 0x0264}));
    EXPECT_EQ(ann.GetDisplayName(true), u"Annie");
    EXPECT_EQ(ann.GetIndex(), 1);
    // Part positions follow the type list above: position 2 is the 0x0103 entry, and position 4,
    // read below, is the 0x0502 entry.
    ASSERT_NE(PartAt<CNumberEntryPart>(ann, 2), nullptr);
    EXPECT_EQ(PartAt<CNumberEntryPart>(ann, 2)->GetNumber(), u"420777123");
    EXPECT_EQ(PartAt<CNumberEntryPart>(ann, 2)->GetNumberType(), 0x91);
    ASSERT_NE(PartAt<CAddressEntryPart>(ann, 4), nullptr);
    EXPECT_EQ(PartAt<CAddressEntryPart>(ann, 4)->GetText(), u"Main 1, Brno");

    const CContact& acme = *contacts.GetContacts().at(2);
    // The two 0x0105 entries stay separate and are not merged, which puts the date entry, 0x0401,
    // at position 3.
    EXPECT_EQ(TypesOf(acme), (std::vector<WORD>{0x0205, 0x0105, 0x0105, 0x0401, 0x0264}));
    EXPECT_EQ(acme.GetDisplayName(false), u"ACME");
    ASSERT_NE(PartAt<CDatetimeEntryPart>(acme, 3), nullptr);
    EXPECT_EQ(PartAt<CDatetimeEntryPart>(acme, 3)->GetValue(), 0x01BF53EB256D4000ull);

    const CContact& extras = *contacts.GetContacts().at(3);
    EXPECT_EQ(TypesOf(extras), (std::vector<WORD>{0x0601, 0xFF01, 0xFE05, 0x0801, 0x0264}));
    EXPECT_TRUE(extras.GetExtraFlag());
    ASSERT_NE(PartAt<CPictureEntryPart>(extras, 0), nullptr);
    EXPECT_EQ(PartAt<CPictureEntryPart>(extras, 0)->GetMimeType(), "image/png");
    EXPECT_EQ(PartAt<CPictureEntryPart>(extras, 0)->GetBytes(), (CByteString{0x89, 0x50, 0x4E, 0x47}));
    ASSERT_NE(PartAt<CUnknownEntryPart>(extras, 1), nullptr);
    // An entry of type 0xFF01 is not dropped: it becomes an unknown part that keeps its raw bytes.
    // The 0xFE05 entry after it keeps its bytes too, but in a part class of its own.
    EXPECT_EQ(PartAt<CUnknownEntryPart>(extras, 1)->GetBytes(), (CByteString{7, 0}));
    ASSERT_NE(PartAt<CExtraEntryPart>(extras, 2), nullptr);
    EXPECT_EQ(PartAt<CExtraEntryPart>(extras, 2)->GetBytes(), (CByteString{42, 0, 0, 0}));
    ASSERT_NE(PartAt<CAccountEntryPart>(extras, 3), nullptr);
    const CAccount& account = PartAt<CAccountEntryPart>(extras, 3)->GetAccount();
    EXPECT_EQ(account.name, u"me");
    EXPECT_EQ(account.type, u"t");
    EXPECT_EQ(account.label, u"Work");
    EXPECT_EQ(account.dataSet, u"");

    // The load leaves every item clean, so no contact is modified either way.
    for (const auto& [number, contact] : contacts.GetContacts()) {
      EXPECT_FALSE(contact->IsModified()) << number << " " << keepModified;
    }
  }
}

}  // namespace
}  // namespace newapi
