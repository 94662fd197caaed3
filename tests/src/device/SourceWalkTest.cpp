// Walking the data sources and the tests applied to each.
#include <gtest/gtest.h>

#include "src/device/SourceKind.h"
#include "src/device/SourceTests.h"
#include "src/device/SourceWalk.h"
#include "tests/src/device/FakeVormina.h"
#include "tests/src/device/LogCapture.h"

namespace {

// Runs the source walk and the per-source tests against a fake device library whose state is set
// up by hand. SetUp resets that state, and tests then add sources, choose the list order or make
// the listing fail. The walk's result is checked together with the fake's open handles, so a
// source left open shows up as a failure. The log capture lives as long as the fixture and gathers
// lines from the whole test.
class SourceWalk : public ::testing::Test {
protected:
  void SetUp() override { fake::Reset(); }
  // A phone that can place calls unless the row says otherwise.
  static fake::Source& AddPhone(DWORD id) {
    fake::Source& source = fake::State().AddSource(id);
    source.uniqueId.type = 1;
    source.capabilities[CAPABILITY_CALLS] = 1;
    return source;
  }

  LogCapture m_log;
};

TEST_F(SourceWalk, VisitsInListOrderAndGoesOnAfterAFailedOpen) {
  AddPhone(10);
  AddPhone(30);
  AddPhone(20);
  // The ids are out of numeric order, so a walk that sorted them would fail. No source 99 was
  // added, so its open fails in the middle of the list; it is the 0x00000063 in the log line
  // expected below.
  fake::State().listOrder = {30, 99, 10, 20};

  std::vector<DWORD> visited;
  const DWORD result = WalkAllSources([&](DWORD id, CVorDataSource& source) -> DWORD {
    visited.push_back(id);
    EXPECT_FALSE(source.IsEmpty());
    // Only the visited source is open: each is closed before the next opens.
    EXPECT_EQ(fake::State().openHandles.size(), 1u);
    return 0;
  });
  EXPECT_EQ(result, ERROR_FILE_NOT_FOUND) << "the failed open is the walk's result";
  EXPECT_EQ(visited, (std::vector<DWORD>{30, 10, 20}));
  EXPECT_TRUE(m_log.Contains("Unable to open 0x00000063 data source, error 0x00000002"));
  EXPECT_TRUE(fake::State().openHandles.empty());
  EXPECT_EQ(fake::State().calls.front().id, 0xFFFFFFFFu) << "every source is listed";
}

TEST_F(SourceWalk, KeepsTheLastFailureAndStopsOnlyWhenCancelled) {
  for (DWORD id = 1; id <= 4; ++id) {
    AddPhone(id);
  }
  struct Row {
    const char* name;
    std::map<DWORD, DWORD> codes;  // source id -> visitor's code
    DWORD expected;
    std::size_t visits;
  };
  // In the last row source 1 fails and source 2 cancels: the cancel code replaces the earlier read
  // fault, and sources 3 and 4 are not visited, which leaves 2 visits.
  const Row rows[] = {
      {"all well", {}, 0, 4},
      {"one failure", {{2, ERROR_READ_FAULT}}, ERROR_READ_FAULT, 4},
      {"the last failure wins", {{1, ERROR_READ_FAULT}, {3, ERROR_ACCESS_DENIED}}, ERROR_ACCESS_DENIED, 4},
      {"cancelled", {{1, ERROR_READ_FAULT}, {2, VOR_E_CANCELLED}}, VOR_E_CANCELLED, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::size_t visits = 0;
    const DWORD result = WalkAllSources([&](DWORD id, CVorDataSource&) -> DWORD {
      ++visits;
      auto it = row.codes.find(id);
      // An id without an entry counts as a success, so a row names only the sources that fail.
      return it == row.codes.end() ? 0 : it->second;
    });
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(visits, row.visits);
    EXPECT_TRUE(fake::State().openHandles.empty());
  }
}

TEST_F(SourceWalk, AFailingListVisitsNothing) {
  AddPhone(1);
  // The source added above could be opened, so an unvisited source here is due to the failed
  // listing and not to an empty one.
  fake::State().enumCode = ERROR_GEN_FAILURE;
  bool visited = false;
  EXPECT_EQ(WalkAllSources([&](DWORD, CVorDataSource&) -> DWORD {
              visited = true;
              return 0;
            }),
            ERROR_GEN_FAILURE);
  EXPECT_FALSE(visited);
}

TEST_F(SourceWalk, AVisitorMayKeepTheSource) {
  AddPhone(1);
  HSOURCE kept = 0;
  ASSERT_EQ(WalkSources({1}, [&](DWORD, CVorDataSource& source) -> DWORD {
              // Detach takes the handle out of the holder, so the walk no longer closes it and the
              // test has to do so.
              kept = source.Detach();
              return 0;
            }),
            0u);
  EXPECT_TRUE(vorIsSource(kept));
  EXPECT_EQ(vorCloseSource(kept), 0u);
}

TEST_F(SourceWalk, CallableSources) {
  struct Row {
    const char* name;
    BYTE type;
    DWORD state;
    std::optional<DWORD> calls;  // value of the capability test; nullopt: the test fails
    bool callable;
  };
  // Only the lowest state bit makes a phone busy: 0x1 rules it out, while 0x6 has the next two
  // bits set and leaves it callable.
  const Row rows[] = {
      {"phone", 1, 0, 1, true},
      {"other phone type", 9, 0, 1, true},
      {"busy", 1, 0x1, 1, false},
      {"other state bits do not matter", 1, 0x6, 1, true},
      {"backup", 0, 0, 1, false},
      {"SIM", 4, 0, 1, false},
      {"no call capability", 1, 0, 0, false},
      {"capability test fails", 1, 0, std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row adds source 5 afresh, so the state and capabilities of the row before must not
    // linger.
    fake::Reset();
    fake::Source& source = fake::State().AddSource(5);
    source.uniqueId.type = row.type;
    source.state = row.state;
    // With no entry stored for the capability, the fake fails the query, which differs from a
    // stored 0 that answers "no".
    if (row.calls) {
      source.capabilities[CAPABILITY_CALLS] = *row.calls;
    }
    // The capture is shared by all rows, so it is emptied right before the call whose silence is
    // checked.
    m_log.Clear();
    EXPECT_EQ(IsCallableSource(DWORD{5}), row.callable);
    EXPECT_TRUE(fake::State().openHandles.empty()) << "the tested source is closed again";
    EXPECT_EQ(m_log.Count(), 0u) << "a source that does not qualify is skipped quietly";
  }
  // Only the result is checked for an id that was not added; the quietness rule above covers
  // sources that open.
  EXPECT_FALSE(IsCallableSource(DWORD{77})) << "a source that does not open";
}

TEST_F(SourceWalk, TestsOnAnEmptyHolder) {
  // A holder that was never opened must give an answer from each test: no capability, no kind, not
  // callable, and unavailable as the one that is true.
  CVorDataSource empty;
  EXPECT_FALSE(HasCapability(empty, CAPABILITY_PHONEBOOK));
  EXPECT_EQ(GetSourceKind(empty), SOURCE_KIND_NONE);
  EXPECT_TRUE(IsSourceUnavailable(empty));
  EXPECT_FALSE(IsCallableSource(empty));
}

}  // namespace
