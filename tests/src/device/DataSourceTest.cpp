// The data-source holder: ownership of the handle, the label's failures, the parent source
// and the file-system preparation.
#include <gtest/gtest.h>

#include <new>

#include "platform/win/LastError.h"
#include "src/device/CVorDataSource.h"
#include "tests/src/device/FakeVormina.h"
#include "tests/src/device/LogCapture.h"

namespace {

// Two sources are enough for all tests: 1 is the phone and 2 the SIM whose parent it becomes in
// the parent test.
class DataSource : public ::testing::Test {
protected:
  void SetUp() override {
    fake::Reset();
    fake::State().AddSource(1).label = u"Phone";
    fake::State().AddSource(2).label = u"SIM";
  }
  // Counts the handles open in the fake library itself, so a leaked or wrongly closed handle shows
  // up whatever the holder reports.
  static std::size_t OpenHandles() { return fake::State().openHandles.size(); }

  LogCapture m_log;
};

TEST_F(DataSource, OwnsExactlyOneHandle) {
  {
    CVorDataSource source;
    ASSERT_EQ(source.Open(1), 0u);
    ASSERT_FALSE(source.IsEmpty());
    // Opening again must not leak the first handle.
    ASSERT_EQ(source.Open(2), 0u);
    EXPECT_EQ(OpenHandles(), 1u);

    // The move hands the handle over without opening or closing one: the count stays at 1, and
    // drops to 0 when both holders leave the block.
    CVorDataSource moved(std::move(source));
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(OpenHandles(), 1u);
  }
  EXPECT_EQ(OpenHandles(), 0u);

  HSOURCE raw = 0;
  ASSERT_EQ(vorOpenSource(&raw, 1), 0u);
  {
    CVorDataSource borrowed;
    EXPECT_EQ(borrowed.Attach(raw), 0u);
    // Detach gives the handle back and ends the ownership, so the destructor at the end of the
    // block has nothing to close.
    EXPECT_EQ(borrowed.Detach(), raw);
  }
  EXPECT_TRUE(vorIsSource(raw)) << "a detached handle stays open";
}

TEST_F(DataSource, OpenAndCloseFailuresAreLoggedAndLeaveItEmpty) {
  CVorDataSource source;
  EXPECT_EQ(source.Open(0x99), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(m_log.Contains("Unable to open 0x00000099 data source, error 0x00000002"));
  EXPECT_TRUE(source.IsEmpty());

  ASSERT_EQ(source.Open(1), 0u);
  // A failing close still makes the holder forget its handle. The error is reported once, and the
  // second Close finds nothing and returns 0.
  fake::State().failures = {{"vorCloseSource", ERROR_GEN_FAILURE}};
  EXPECT_EQ(source.Close(), ERROR_GEN_FAILURE);
  EXPECT_TRUE(m_log.Contains("vorCloseSource() failed with 0x0000001F error"));
  EXPECT_TRUE(source.IsEmpty());
  EXPECT_EQ(source.Close(), 0u) << "nothing left to close";
}

TEST_F(DataSource, LabelExceptionsBecomeCodes) {
  struct Row {
    const char* name;
    std::function<void()> thrower;
    DWORD expected;
  };
  // The fake runs the thrower when the label is asked for. A generic failure passes on its own
  // code, here 11020; the other exceptions map to fixed codes, and even a thrown int must not
  // leave GetLabel.
  const Row rows[] = {
      {"none", nullptr, 0},
      {"generic failure", [] { throw vo::CGenericFailureException(11020); }, 11020},
      {"cache exception", [] { throw vo::CException(); }, ERROR_VOR_GENERIC},
      {"out of memory", [] { throw std::bad_alloc(); }, ERROR_NOT_ENOUGH_MEMORY},
      {"anything else", [] { throw 42; }, ERROR_VOR_UNEXPECTED},
  };
  CVorDataSource source;
  ASSERT_EQ(source.Open(1), 0u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::State().sources.at(1).labelThrows = row.thrower;
    std::u16string label;
    EXPECT_EQ(source.GetLabel(label), row.expected);
    if (row.expected == 0) {
      EXPECT_EQ(label, u"Phone");
    }
  }
  // The log is not cleared between the rows, so this looks through the lines of all of them.
  EXPECT_TRUE(m_log.Contains("Internal error occured in vorShell.dll::CVorDataSource::GetLabel"));

  CVorDataSource empty;
  std::u16string label;
  EXPECT_EQ(empty.GetLabel(label), ERROR_INVALID_HANDLE);
}

TEST_F(DataSource, IconIsNullOnAnyFailure) {
  CVorDataSource source;
  ASSERT_EQ(source.Open(1), 0u);
  EXPECT_EQ(source.GetIcon(), 0u);
  fake::State().SetDWORD(1, CAPABILITY_GLOBAL, SRCPROP_ICON, 0x1234);
  EXPECT_EQ(source.GetIcon(), 0x1234u);
  // Two bytes where an icon value takes four.
  fake::State().sources.at(1).parameters[{CAPABILITY_GLOBAL, SRCPROP_ICON}] = {1, 2};
  EXPECT_EQ(source.GetIcon(), 0u) << "a value of the wrong size is no icon";
}

TEST_F(DataSource, ParentSourceIsOpenedFromTheSession) {
  HSOURCE sim = 0;
  ASSERT_EQ(vorOpenSource(&sim, 2), 0u);

  struct Row {
    const char* name;
    std::optional<DWORD> session;  // nullopt: the property is not there (1608)
    DWORD expectedLastError;
    const char* line;
  };
  // Each failure returns 0, so the last error is what tells them apart. A session of 0 counts as
  // having no parent and sets the last error to 0, while 0x77 names a source the fake does not
  // have.
  const Row rows[] = {
      {"no property", std::nullopt, ERROR_UNKNOWN_PROPERTY, "Unable to obtain session of data source, error 0x00000648"},
      {"session 0", 0, 0, "Unable to obtain session of data source, error 0x00000000"},
      {"parent gone", 0x77, ERROR_FILE_NOT_FOUND, "Unable to open parent source, error 0x00000002"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::State().sources.at(2).parameters.clear();
    if (row.session) {
      fake::State().SetDWORD(2, CAPABILITY_GLOBAL, SRCPROP_PARENTSOURCESESSION, *row.session);
    }
    // A value no row expects, so that even the last error of 0 must have been set by the call.
    SetLastError(12345);
    m_log.Clear();
    EXPECT_EQ(comOpenParentSource(sim), 0u);
    EXPECT_EQ(GetLastError(), row.expectedLastError);
    EXPECT_TRUE(m_log.Contains(row.line));
  }

  fake::State().SetDWORD(2, CAPABILITY_GLOBAL, SRCPROP_PARENTSOURCESESSION, 1);
  const HSOURCE parent = comOpenParentSource(sim);
  ASSERT_NE(parent, 0u);
  // The fake maps each open handle to its source id, which proves that the phone was opened. The
  // caller owns the returned handle and closes it.
  EXPECT_EQ(fake::State().openHandles.at(parent), 1u);
  EXPECT_EQ(vorCloseSource(parent), 0u);
}

TEST_F(DataSource, PrepareFileSystem) {
  struct Row {
    const char* name;
    std::map<std::string, DWORD> failures;
    DWORD expected;
    bool logsCacheMode;
  };
  // An injected failure hits every call of that function, so a failing selection fails both times
  // it is made. In the last row the cache mode error is still logged, which shows that the mode is
  // tried even after the first selection failed; the returned code is the selection's.
  const Row rows[] = {
      {"all well", {}, 0, false},
      {"no file system", {{"vorTestCapability", ERROR_NOT_SUPPORTED}}, ERROR_NOT_SUPPORTED, false},
      {"cache mode refused", {{"vorCacheControl", ERROR_ACCESS_DENIED}}, ERROR_ACCESS_DENIED, true},
      {"selection fails", {{"vorSelectClass", VOR_E_NO_SUCH_CLASS}}, VOR_E_NO_SUCH_CLASS, false},
      {"both fail: the selection wins",
       {{"vorSelectClass", VOR_E_NO_SUCH_CLASS}, {"vorCacheControl", ERROR_ACCESS_DENIED}},
       VOR_E_NO_SUCH_CLASS,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CVorDataSource source;
    ASSERT_EQ(source.Open(1), 0u);
    fake::State().failures = row.failures;
    fake::State().calls.clear();
    m_log.Clear();
    EXPECT_EQ(source.PrepareFileSystem(SRCCLASS_FSROOT), row.expected);
    EXPECT_EQ(m_log.Contains("Unable to set cache control mode, error 0x00000005"), row.logsCacheMode);
    // Keeps the last row's failures out of the ordered run below.
    fake::State().failures.clear();
  }

  // The order that puts the cache mode on the capability, then selects the wanted folder.
  CVorDataSource source;
  ASSERT_EQ(source.Open(1), 0u);
  // Drops the open from the list, so index 0 is the first call PrepareFileSystem makes.
  fake::State().calls.clear();
  ASSERT_EQ(source.PrepareFileSystem(0x07008005), 0u);
  const auto& calls = fake::State().calls;
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].function, "vorTestCapability");
  EXPECT_EQ(calls[0].capability, CAPABILITY_FILESYSTEM);
  EXPECT_EQ(calls[1].function, "vorSelectClass");
  EXPECT_EQ(calls[1].id, SRCCLASS_GLOBAL);
  EXPECT_EQ(calls[2].function, "vorCacheControl");
  EXPECT_EQ(calls[2].offset, VOR_CACHE_STREAM_BY_STREAM);
  EXPECT_EQ(calls[3].function, "vorSelectClass");
  EXPECT_EQ(calls[3].id, 0x07008005u);
}

}  // namespace
