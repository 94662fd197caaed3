/*
 * Checks the table that maps 32-bit handle values to shared objects, first directly and then
 * through the kernel handle functions. The direct tests cover which values are given out, how
 * lookups treat stale or foreign values, and who keeps an object alive. The last test uses event
 * handles to show that the same refusals reach callers as failure results with
 * ERROR_INVALID_HANDLE.
 */
#include "platform/win/HandleRegistry.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/win/CEventObject.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"

namespace {

// The virtual destructor makes the type polymorphic, so an object's real type can be told apart at
// run time.
struct Thing {
  virtual ~Thing() = default;
  int value = 0;
};
struct OtherThing : Thing {};

TEST(HandleRegistryTest, ValuesAreNeverZeroInvalidOrReused) {
  // Salt chosen so the scrambled sequence passes through 0: the registry must skip it.
  CHandleRegistry<Thing> registry(0u - 0x9E3779B1u);
  // Keeps each value ever handed out, including removed ones, so a late reuse is caught too.
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t value = registry.Add(std::make_shared<Thing>());
    ASSERT_NE(value, 0u);
    ASSERT_NE(value, 0xFFFFFFFFu);
    ASSERT_TRUE(seen.insert(value).second) << "value handed out twice: " << value;
    // Closing right away and allocating again must not give the old value back.
    registry.Remove(value);
  }
  // Each Add was matched by a Remove, so nothing may be left.
  EXPECT_EQ(registry.Size(), 0u);
}

TEST(HandleRegistryTest, RejectsStaleMadeUpAndWrongType) {
  CHandleRegistry<Thing> registry(0x1234);
  const auto thing = std::make_shared<Thing>();
  const std::uint32_t plain = registry.Add(thing);
  const std::uint32_t other = registry.Add(std::make_shared<OtherThing>());
  EXPECT_EQ(registry.Find(plain), thing);
  // The value is live, but its object is a plain Thing, so the typed lookup must give null.
  EXPECT_EQ(registry.FindAs<OtherThing>(plain), nullptr);
  EXPECT_NE(registry.FindAs<OtherThing>(other), nullptr);

  // Includes values one step and one bit away from a live one, which must not resolve to anything.
  for (const std::uint32_t madeUp : {0u, 1u, 2u, 0xFFFFFFFFu, plain + 1, plain ^ 0x80000000u}) {
    EXPECT_EQ(registry.Find(madeUp), nullptr) << madeUp;
  }
  // Remove hands the object back once; after that the value is dead for both lookup and removal.
  EXPECT_EQ(registry.Remove(plain), thing);
  EXPECT_EQ(registry.Find(plain), nullptr);
  EXPECT_EQ(registry.Remove(plain), nullptr);
  // A null object gets 0, the value that no real entry has.
  EXPECT_EQ(registry.Add(nullptr), 0u);
}

TEST(HandleRegistryTest, FoundObjectOutlivesRemove) {
  CHandleRegistry<Thing> registry(7);
  std::weak_ptr<Thing> watch;
  std::shared_ptr<Thing> held;
  {
    auto thing = std::make_shared<Thing>();
    watch = thing;
    // Moving the pointer in leaves the registry as the only owner, so held becomes the sole owner
    // after the removal.
    const std::uint32_t value = registry.Add(std::move(thing));
    held = registry.Find(value);
    registry.Remove(value);
  }
  EXPECT_FALSE(watch.expired());
  held->value = 5;  // still a live object
  held.reset();
  // Expiry at this point proves that the registry kept no hidden reference.
  EXPECT_TRUE(watch.expired());
}

TEST(HandleRegistryTest, RemoveIfOnlyRemovesTheExpectedObject) {
  CHandleRegistry<Thing> registry(9);
  const auto first = std::make_shared<Thing>();
  const auto second = std::make_shared<Thing>();
  const std::uint32_t value = registry.Add(first);
  // A mismatch must leave the entry in place, or the matching call below would find nothing.
  EXPECT_EQ(registry.RemoveIf(value, second.get()), nullptr);
  EXPECT_EQ(registry.RemoveIf(value, first.get()), first);
}

// The kernel handle functions on top of the registry: every function refuses handles that
// are closed, made up or of another kind, and says so through the last error.
TEST(KernelHandleTest, FunctionsRejectBadHandles) {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, 0u);
  // Created and closed at once to get a value that was valid before but is now stale.
  const HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));

  for (const HANDLE bad : {HANDLE{0}, closed, INVALID_HANDLE_VALUE, HANDLE{0x12345678u}}) {
    SCOPED_TRACE(bad);
    SetLastError(0);
    EXPECT_FALSE(SetEvent(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    // A timeout of 0 keeps the test from blocking should the handle be accepted by mistake.
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }

  // An event is not a thread.
  DWORD code = 0;
  SetLastError(0);
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(TerminateThread(event, 1));
  // Each function has its own failure value: all bits set here, 0 for GetThreadId.
  EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
  EXPECT_EQ(GetThreadId(event), 0u);
  // Closing succeeds only if the refused thread calls left the event intact.
  EXPECT_TRUE(CloseHandle(event));
}

}  // namespace
