// Class parameters, the parameter source over a device and the stream counter.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "src/device/CClassParameters.h"
#include "src/device/CParamVorSource.h"
#include "src/device/CStreamCounter.h"
#include "tests/src/device/FakeVormina.h"
#include "tests/src/device/LogCapture.h"

namespace {

constexpr DWORD kSourceId = 3;
constexpr DWORD kCapability = CAPABILITY_PHONEBOOK;
constexpr DWORD kClass = SRCCLASS_PHONEBOOKME;

// Every test starts from a reset fake device with one source and an open handle to it. That open
// is already in the fake's call list, so a test that looks at recorded calls must skip or clear
// it.
class ClassParameters : public ::testing::Test {
protected:
  void SetUp() override {
    fake::Reset();
    fake::State().AddSource(kSourceId);
    ASSERT_EQ(vorOpenSource(&m_handle, kSourceId), 0u);
  }
  void Set(DWORD id, DWORD value) { fake::State().SetDWORD(kSourceId, kCapability, id, value); }
  // Reads what the fake device holds, bypassing the code under test. A missing parameter and one
  // that is not exactly four bytes long both come back as nullopt.
  std::optional<DWORD> Stored(DWORD id) {
    auto& parameters = fake::State().sources.at(kSourceId).parameters;
    auto it = parameters.find({kCapability, id});
    if (it == parameters.end() || it->second.size() != 4) {
      return std::nullopt;
    }
    DWORD value = 0;
    std::memcpy(&value, it->second.data(), 4);
    return value;
  }

  HSOURCE m_handle = 0;
  LogCapture m_log;
};

TEST_F(ClassParameters, ReadMapsTheDeviceValuesToFlags) {
  struct Row {
    const char* name;
    std::optional<DWORD> disabledOps, fakeIndexes, growable;  // nullopt: the device answers 1608
    DWORD expectedFlags;
  };
  // Only the two lowest bits of the disabled operations count: 1 gives read-only, 2 the second
  // access bit, 3 both, and FFFFFFFC neither. For the other two parameters any non-zero value sets
  // the flag, as 80 and 7 show.
  const Row rows[] = {
      {"nothing supported", std::nullopt, std::nullopt, std::nullopt, 0},
      {"all zero", 0, 0, 0, 0},
      {"read-only", 1, 0, 0, CLASSPARAM_READONLY},
      {"second access bit", 2, std::nullopt, std::nullopt, CLASSPARAM_ACCESS2},
      {"higher bits of disabled ops ignored", 0xFFFFFFFC, 0, 0, 0},
      {"fake indexes, any non-zero", std::nullopt, 0x80, std::nullopt, CLASSPARAM_FAKEINDEXES},
      {"growable", std::nullopt, std::nullopt, 7, CLASSPARAM_GROWABLE},
      {"everything", 3, 1, 1, CLASSPARAM_BASE_FLAGS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this a value stored for the previous row would answer where this row wants the
    // parameter to be absent.
    fake::State().sources.at(kSourceId).parameters.clear();
    if (row.disabledOps) Set(SRCPARAM_DISABLEDOPS, *row.disabledOps);
    if (row.fakeIndexes) Set(SRCPARAM_FAKEINDEXES, *row.fakeIndexes);
    if (row.growable) Set(SRCPARAM_GROWABLE, *row.growable);
    m_log.Clear();

    CClassParameters parameters(kCapability);
    ASSERT_EQ(parameters.ReadParameters(m_handle, kClass, 0), 0u);
    EXPECT_EQ(parameters.GetFlags(), row.expectedFlags);
    EXPECT_EQ(m_log.Count(), 0u) << "1608 is not a failure";
  }
}

TEST_F(ClassParameters, ReadReplacesFlagsOfAnEarlierRead) {
  CClassParameters parameters(kCapability);
  // The device has no parameters stored, so the read must clear every base flag set here, while
  // 0x100 lies outside the base mask and has to survive.
  parameters.SetFlags(CLASSPARAM_BASE_FLAGS | 0x100);
  ASSERT_EQ(parameters.ReadParameters(m_handle, kClass, 0), 0u);
  // The base bits describe this device; a derived class's bits are not the base's to touch.
  EXPECT_EQ(parameters.GetFlags(), 0x100u);
}

TEST_F(ClassParameters, ReadStopsAtTheFirstRealFailure) {
  struct Row {
    DWORD failing;
    const char* line;
    DWORD flagsBefore;  // flags read before the failing parameter stay
  };
  // The rows follow the order of the reads. With all three values stored as 1, a failure at the
  // second leaves only read-only set, and a failure at the third leaves read-only and fake
  // indexes. The first row's log line says READONLY although the parameter is DISABLEDOPS.
  const Row rows[] = {
      {SRCPARAM_DISABLEDOPS, "Unable to obtain SRCPARAM_READONLY, error 0x0000001F", 0},
      {SRCPARAM_FAKEINDEXES, "Unable to obtain SRCPARAM_FAKEINDEXES, error 0x0000001F", CLASSPARAM_READONLY},
      {SRCPARAM_GROWABLE, "Unable to obtain SRCPARAM_GROWABLE, error 0x0000001F",
       CLASSPARAM_READONLY | CLASSPARAM_FAKEINDEXES},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Set(SRCPARAM_DISABLEDOPS, 1);
    Set(SRCPARAM_FAKEINDEXES, 1);
    Set(SRCPARAM_GROWABLE, 1);
    // Assigning the whole map drops the previous row's failure, so exactly one parameter fails at
    // a time.
    fake::State().parameterFailures = {{{kCapability, row.failing}, ERROR_GEN_FAILURE}};
    m_log.Clear();
    CClassParameters parameters(kCapability);
    EXPECT_EQ(parameters.ReadParameters(m_handle, kClass, 0), ERROR_GEN_FAILURE);
    EXPECT_TRUE(m_log.Contains(row.line));
    EXPECT_EQ(parameters.GetFlags(), row.flagsBefore);
  }
}

TEST_F(ClassParameters, ReadParametersSelectsTheClassOfItsCapability) {
  CClassParameters parameters(CAPABILITY_SMS);
  ASSERT_EQ(parameters.ReadParameters(m_handle, SRCCLASS_SMSOUTBOX, 0), 0u);
  ASSERT_FALSE(fake::State().calls.empty());
  const fake::Call& select = fake::State().calls[1];  // after the fixture's open
  EXPECT_EQ(select.function, "vorSelectClass");
  EXPECT_EQ(select.capability, CAPABILITY_SMS);
  EXPECT_EQ(select.id, SRCCLASS_SMSOUTBOX);
  // The object was built for SMS while the other tests use the phone book, so each call after the
  // selection must carry the capability given to the constructor.
  for (std::size_t i = 2; i < fake::State().calls.size(); ++i) {
    EXPECT_EQ(fake::State().calls[i].capability, CAPABILITY_SMS);
  }

  // When the class cannot be selected its code is returned and no parameter is asked for at all.
  fake::State().failures = {{"vorSelectClass", VOR_E_NO_SUCH_CLASS}};
  fake::State().calls.clear();
  EXPECT_EQ(parameters.ReadParameters(m_handle, SRCCLASS_SMSOUTBOX, 0), VOR_E_NO_SUCH_CLASS);
  EXPECT_TRUE(m_log.Contains("Unable to select class 0x02000001 into 0x00000200 capability, error 0x00002AFC"));
  EXPECT_EQ(fake::State().CountCalls("vorGetParameter"), 0u);
}

TEST_F(ClassParameters, WriteStoresTheFlagsAndKeepsTheLastFailure) {
  CParamVorSource source;
  ASSERT_EQ(source.Open(m_handle, kCapability, kClass), 0u);
  CClassParameters parameters(kCapability);
  // The access bits go back in the form they are read: ACCESS2 is stored as 2 and, further down,
  // READONLY as 1.
  parameters.SetFlags(CLASSPARAM_ACCESS2 | CLASSPARAM_GROWABLE | CLASSPARAM_FAKEINDEXES);
  ASSERT_EQ(parameters.Write(source), 0u);
  EXPECT_EQ(Stored(SRCPARAM_DISABLEDOPS), 2u);
  EXPECT_EQ(Stored(SRCPARAM_GROWABLE), 1u);

  // Growable was stored as 1 just before, so the absent flag has to be written as an explicit 0
  // rather than skipped.
  parameters.SetFlags(CLASSPARAM_READONLY);
  ASSERT_EQ(parameters.Write(source), 0u);
  EXPECT_EQ(Stored(SRCPARAM_DISABLEDOPS), 1u);
  EXPECT_EQ(Stored(SRCPARAM_GROWABLE), 0u);

  struct Row {
    DWORD failingDisabled, failingGrowable, expected;
  };
  // Disabled operations are written first and growable second. When both fail the later code wins,
  // so the last row returns the write fault, 1D in the log, and not the access error.
  const Row rows[] = {
      {ERROR_ACCESS_DENIED, 0, ERROR_ACCESS_DENIED},
      {0, ERROR_WRITE_FAULT, ERROR_WRITE_FAULT},
      {ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT, ERROR_WRITE_FAULT},
  };
  for (const Row& row : rows) {
    fake::State().parameterFailures.clear();
    if (row.failingDisabled) fake::State().parameterFailures[{kCapability, SRCPARAM_DISABLEDOPS}] = row.failingDisabled;
    if (row.failingGrowable) fake::State().parameterFailures[{kCapability, SRCPARAM_GROWABLE}] = row.failingGrowable;
    // The count below must cover this one Write, not the calls of earlier rows.
    fake::State().calls.clear();
    m_log.Clear();
    EXPECT_EQ(parameters.Write(source), row.expected);
    // A failing first value does not keep the second from being written.
    EXPECT_EQ(fake::State().CountCalls("vorSetParameter"), 2u);
    EXPECT_EQ(m_log.Contains("Unable to store \"growable\" parameter, error 0x0000001D"), row.failingGrowable != 0);
  }
}

TEST_F(ClassParameters, ParamSourceAnswersThroughItsClass) {
  Set(SRCPARAM_NAMELENGTH, 24);
  CParamVorSource source;
  ASSERT_EQ(source.Open(m_handle, kCapability, kClass), 0u);
  DWORD size = 0;
  ASSERT_EQ(source.GetParameterSize(SRCPARAM_NAMELENGTH, &size), 0u);
  EXPECT_EQ(size, 4u);
  DWORD value = 0;
  ASSERT_EQ(source.GetDWORDParameter(SRCPARAM_NAMELENGTH, &value), 0u);
  EXPECT_EQ(value, 24u);

  // A marker value no parameter holds, which shows whether the failed read touched the output.
  value = 99;
  EXPECT_EQ(source.GetDWORDParameter(SRCPARAM_ITEMBASE, &value), ERROR_UNKNOWN_PROPERTY);
  EXPECT_EQ(value, 99u) << "a failed read leaves the value alone";

  const DWORD length = 30;
  ASSERT_EQ(source.SetParameter(SRCPARAM_NAMELENGTH, &length, 4), 0u);
  EXPECT_EQ(Stored(SRCPARAM_NAMELENGTH), 30u);
}

TEST_F(ClassParameters, StreamCounterReadsTheCountOrKeepsItUnknown) {
  // Until a read succeeds the count is a special unknown value, which keeps a failed read distinct
  // from a device that reports zero streams.
  CStreamCounter counter(kCapability);
  EXPECT_FALSE(counter.IsKnown());

  fake::State().parameterFailures = {{{kCapability, SRCPARAM_STREAMCOUNT}, ERROR_GEN_FAILURE}};
  EXPECT_EQ(counter.ReadStreamCount(m_handle, kClass), ERROR_GEN_FAILURE);
  EXPECT_TRUE(m_log.Contains("Unable to obtain SRCPARAM_STREAMCOUNT, error 0x0000001F"));
  EXPECT_EQ(counter.GetCount(), CStreamCounter::kUnknownCount);

  fake::State().parameterFailures.clear();
  Set(SRCPARAM_STREAMCOUNT, 250);
  ASSERT_EQ(counter.ReadStreamCount(m_handle, kClass), 0u);
  EXPECT_EQ(counter.GetCount(), 250u);
}

}  // namespace
