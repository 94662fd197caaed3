// Reading and writing the parameters of a phonebook class against a parameter source held in
// memory: defaults for what a device does not support, the flag bits, failures, and a
// write that reads back the same.
#include <gtest/gtest.h>

#include <vector>

#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/phonebook/fakes/CMemoryParamSource.h"
#include "tests/src/streams/support/LogCapture.h"

namespace {

// This class is not a number list by itself, so PBPARAM_NUMBER_LIST stays out of the exact flag
// comparisons below.
constexpr DWORD kClass = SRCCLASS_PHONEBOOKME;

// gtest builds a new fixture for each test, so the source starts with no values and the parameters
// unread. Tests that loop over cases make their own source and parameters, to keep one case from
// leaking into the next.
class ParametersReadTest : public ::testing::Test {
protected:
  DWORD Read(DWORD classId = kClass, DWORD extra = 0) { return m_parameters.Read(m_source, classId, extra); }
  DWORD Flags() const { return m_parameters.GetFlags(); }

  CMemoryParamSource m_source;
  CPhonebookParameters m_parameters;
  streams_test::CLogCapture m_log;
};

// The flags are compared as a whole, so a stray bit fails too. A device that answers nothing still
// gets empty items, a default number, item base 1 and same-labels mode 1, and the read counts as a
// success.
TEST_F(ParametersReadTest, NothingSupportedGivesTheDefaults) {
  ASSERT_EQ(Read(), 0u);
  EXPECT_EQ(Flags(), PBPARAM_EMPTYITEMS | PBPARAM_DEFAULT_NUMBER | (1u << PBPARAM_SAMELABELS_SHIFT));
  EXPECT_EQ(m_parameters.GetItemBase(), 1u);
  EXPECT_EQ(m_parameters.GetNameLength(), 0u);
  EXPECT_EQ(m_parameters.GetSameLabels(), 1u);
  EXPECT_TRUE(m_parameters.GetFormat().IsEmpty());
  EXPECT_TRUE(m_parameters.GetProtocols().empty());
  EXPECT_FALSE(m_parameters.GetStreamCounter().IsKnown());
  EXPECT_EQ(m_parameters.GetCapability(), CAPABILITY_PHONEBOOK);
}

TEST_F(ParametersReadTest, ValuesOfTheDevice) {
  m_source.SetWords(SRCPARAM_PBNFORMAT2, {1, 2, 0x0201, 30, 0x0202, 30, 5, 1, 0x0101, 40});
  // Thirteen bytes hold three whole 4-byte values, low byte first. The set folds the repeated 1,
  // and the 9 left at the end is not a whole value, so it is dropped.
  m_source.m_values[SRCPARAM_PROTOCOLS] = {1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 9};  // 1, 7, 1 and a stray byte
  // The zeros are set on purpose: left out, this parameter and SRCPARAM_DEFAULTNUMBER would fall
  // back to defaults that turn their flags on.
  m_source.SetDWORD(SRCPARAM_EMPTYITEMS, 0);
  m_source.SetDWORD(SRCPARAM_MERGEDSTREAMNAME, 0);
  m_source.SetDWORD(SRCPARAM_NAMELENGTH, 14);
  m_source.SetDWORD(SRCPARAM_SAMELABELS, 2);
  m_source.SetDWORD(SRCPARAM_ITEMBASE, 0);
  m_source.SetDWORD(SRCPARAM_DEFAULTNUMBER, 0);
  m_source.SetDWORD(SRCPARAM_GROWABLE, 1);
  ASSERT_EQ(Read(), 0u);
  // Same-labels mode 2 appears as PBPARAM_GROUP_BY_LABEL, and the growable value as its class
  // flag. Nothing else may be set.
  EXPECT_EQ(Flags(), CLASSPARAM_GROWABLE | PBPARAM_GROUP_BY_LABEL);
  EXPECT_EQ(m_parameters.GetNameLength(), 14u);
  EXPECT_EQ(m_parameters.GetItemBase(), 0u);
  EXPECT_EQ(m_parameters.GetTypeLimit(0x0101), 40u);
  EXPECT_EQ(m_parameters.GetFormat().GetSections().size(), 2u);
  EXPECT_EQ(m_parameters.GetProtocols(), (std::set<DWORD>{1, 7}));
}

// A merged label overrides what the device says about labels: the length 20 reads as 0 and the
// mode 0 becomes 1.
TEST_F(ParametersReadTest, MergedLabelsHaveNoLengthAndOneSameLabelsMode) {
  m_source.SetDWORD(SRCPARAM_MERGEDSTREAMNAME, 1);
  m_source.SetDWORD(SRCPARAM_NAMELENGTH, 20);
  m_source.SetDWORD(SRCPARAM_SAMELABELS, 0);
  ASSERT_EQ(Read(), 0u);
  EXPECT_TRUE(m_parameters.HasFlag(PBPARAM_MERGED_LABEL));
  EXPECT_EQ(m_parameters.GetNameLength(), 0u);
  EXPECT_EQ(m_parameters.GetSameLabels(), 1u);
}

// The mode has two bits; a larger value from a device must not turn on other flags.
TEST_F(ParametersReadTest, SameLabelsValueStaysInItsBits) {
  m_source.SetDWORD(SRCPARAM_SAMELABELS, 0xFFFFFFFF);
  // Both parameters are switched off so that their default flags do not hide an overflow of the
  // mode; the mask must then be the only thing left.
  m_source.SetDWORD(SRCPARAM_EMPTYITEMS, 0);
  m_source.SetDWORD(SRCPARAM_DEFAULTNUMBER, 0);
  ASSERT_EQ(Read(), 0u);
  EXPECT_EQ(Flags(), PBPARAM_SAMELABELS_MASK);
}

// Either the class or the description can make a number list. The rows with an empty description
// leave the decision to the class; the two SIM rows share a class and differ in type 0x0301, which
// alone turns the flag on.
TEST_F(ParametersReadTest, NumberListsAreTheCallListsAndDescriptionsWithTimes) {
  struct Case {
    DWORD classId;
    std::vector<WORD> description;
    bool numberList;
  };
  const Case cases[] = {
      {SRCCLASS_PHONEBOOKME, {}, false},
      {SRCCLASS_PHONEBOOKMEMISSED, {}, true},
      {SRCCLASS_PHONEBOOKSIMFIX, {}, true},
      {SRCCLASS_PHONEBOOKSIM, {1, 1, 0x0101, 20}, false},
      {SRCCLASS_PHONEBOOKSIM, {1, 2, 0x0101, 20, 0x0301, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.classId << " " << c.description.size());
    CMemoryParamSource source;
    source.SetWords(SRCPARAM_PBNFORMAT2, c.description);
    CPhonebookParameters parameters;
    ASSERT_EQ(parameters.Read(source, c.classId, 0), 0u);
    EXPECT_EQ(parameters.HasFlag(PBPARAM_NUMBER_LIST), c.numberList);
  }
}

TEST_F(ParametersReadTest, ExtraFlags) {
  ASSERT_EQ(Read(kClass, PBREAD_FIRSTNAME_FIRST), 0u);
  EXPECT_TRUE(m_parameters.HasFlag(PBPARAM_FIRSTNAME_FIRST));
  EXPECT_FALSE(m_parameters.HasFlag(CLASSPARAM_READONLY));
  // A second read without the flag does not keep it.
  ASSERT_EQ(Read(kClass, PBREAD_READONLY), 0u);
  EXPECT_FALSE(m_parameters.HasFlag(PBPARAM_FIRSTNAME_FIRST));
  EXPECT_TRUE(m_parameters.HasFlag(CLASSPARAM_READONLY));
  // One read-only request sets two flags, so code that tests either of them sees the restriction.
  EXPECT_TRUE(m_parameters.HasFlag(CLASSPARAM_ACCESS2));
}

// The first read fills the format and the protocol list, the second meets a source that supports
// neither. Values added to the old ones, or replaced only when the device answers, would still be
// there.
TEST_F(ParametersReadTest, ReadingAgainStartsFromNothing) {
  m_source.SetWords(SRCPARAM_PBNFORMAT2, {1, 1, 0x0101, 20});
  m_source.SetDWORD(SRCPARAM_PROTOCOLS, 3);
  ASSERT_EQ(Read(), 0u);
  CMemoryParamSource bare;
  ASSERT_EQ(m_parameters.Read(bare, kClass, 0), 0u);
  EXPECT_TRUE(m_parameters.GetFormat().IsEmpty());
  EXPECT_TRUE(m_parameters.GetProtocols().empty());
}

// Any failure other than "not supported" ends the read with its code and its line.
TEST_F(ParametersReadTest, FailuresAreLoggedAndReturned) {
  // Each row pairs the parameter that fails with the text its failure must log. The code 31 is
  // printed in hexadecimal as 0x0000001F.
  struct Case {
    DWORD parameter;
    const char* line;
  };
  const Case cases[] = {
      {SRCPARAM_DISABLEDOPS, "CClassParameters::Read() failed with 0x0000001F error"},
      {SRCPARAM_PBNFORMAT2, "Unable to obtain old style phonebook content description, error 0x0000001F"},
      {SRCPARAM_PROTOCOLS, "Unable to obtain list of supported protocols, error 0x0000001F"},
      {SRCPARAM_EMPTYITEMS, "Unable to obtain SRCPARAM_EMPTYITEMS, error 0x0000001F"},
      {SRCPARAM_MERGEDSTREAMNAME, "Unable to obtain SRCPARAM_MERGEDSTREAMNAME, error 0x0000001F"},
      {SRCPARAM_NAMELENGTH, "Unable to obtain SRCPARAM_NAMELENGTH, error 0x0000001F"},
      {SRCPARAM_SAMELABELS, "Unable to obtain SRCPARAM_SAMELABELS, error 0x0000001F"},
      {SRCPARAM_ITEMBASE, "Unable to obtain SRCPARAM_ITEMBASE, error 0x0000001F"},
      {SRCPARAM_DEFAULTNUMBER, "Unable to obtain SRCPARAM_DEFAULTNUMBER, error 0x0000001F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CMemoryParamSource source;
    // Only this one parameter fails; the others stay unsupported, which the read passes over, so
    // it gets as far as the parameter under test.
    source.m_failures[c.parameter] = 31;
    CPhonebookParameters parameters;
    // The capture is shared by the whole loop, so it is emptied first; otherwise lines of earlier
    // cases would remain in it and in the dump.
    m_log.Clear();
    EXPECT_EQ(parameters.Read(source, kClass, 0), 31u);
    EXPECT_TRUE(m_log.Contains(c.line)) << m_log.Dump();
  }
}

// The parameter exists but has no bytes. That is logged and then treated like a missing
// description, so the read succeeds, unlike one whose source reports a failure.
TEST_F(ParametersReadTest, ZeroSizeDescriptionIsAbsent) {
  m_source.m_values[SRCPARAM_PBNFORMAT2] = {};
  ASSERT_EQ(Read(), 0u);
  EXPECT_TRUE(m_parameters.GetFormat().IsEmpty());
  EXPECT_TRUE(m_log.Contains("Parameter 0x01000006 returned zero size"));
}

// The size comes from the device; one no description can have is refused, not allocated.
TEST_F(ParametersReadTest, ImpossibleSizeIsNotAllocated) {
  // The stored value itself is valid, so the refusal can come only from the announced size.
  // 0xFFFFFFF0 is the 4294967280 in the log line.
  m_source.SetWords(SRCPARAM_PBNFORMAT2, {1, 1, 0x0101, 20});
  m_source.m_claimedSizes[SRCPARAM_PBNFORMAT2] = 0xFFFFFFF0u;
  EXPECT_EQ(Read(), ERROR_VOR_GENERIC);
  EXPECT_TRUE(m_log.Contains("Parameter 0x01000006 reports 4294967280 bytes")) << m_log.Dump();
}

// A device that delivers fewer bytes than it announced: only what came is parsed.
TEST_F(ParametersReadTest, ShortDeliveryParsesWhatCame) {
  // Six words are 12 bytes, while 64 are announced. Parsing the other 52 bytes of the buffer as
  // well would add sections, for example empty ones if they were zero, so the section count is
  // checked along with the last limit.
  m_source.SetWords(SRCPARAM_PBNFORMAT2, {1, 2, 0x0201, 30, 0x0202, 30});
  m_source.m_claimedSizes[SRCPARAM_PBNFORMAT2] = 64;
  ASSERT_EQ(Read(), 0u);
  EXPECT_EQ(m_parameters.GetTypeLimit(0x0202), 30u);
  EXPECT_EQ(m_parameters.GetFormat().GetSections().size(), 1u);
}

// Values go from the device to one object, out to an empty source and into a second object.
// Reading back alone would not reveal a description changed the same way on both trips, so its raw
// bytes are compared with the device's too.
TEST(ParametersWriteTest, WhatIsWrittenReadsBack) {
  CMemoryParamSource device;
  device.SetWords(SRCPARAM_PBNFORMAT2, {1, 2, 0x0201, 30, 0x0202, 30, 1024, 1, 0x0101, 40});
  device.SetDWORD(SRCPARAM_EMPTYITEMS, 0);
  device.SetDWORD(SRCPARAM_NAMELENGTH, 18);
  device.SetDWORD(SRCPARAM_ITEMBASE, 5);
  device.SetDWORD(SRCPARAM_GROWABLE, 1);
  device.SetDWORD(SRCPARAM_DISABLEDOPS, 1);
  CPhonebookParameters original;
  ASSERT_EQ(original.Read(device, kClass, 0), 0u);

  CMemoryParamSource written;
  ASSERT_EQ(original.Write(written), 0u);
  CPhonebookParameters back;
  ASSERT_EQ(back.Read(written, kClass, 0), 0u);
  EXPECT_EQ(back.GetFormat(), original.GetFormat());
  EXPECT_EQ(back.GetFlags(), original.GetFlags());
  EXPECT_EQ(back.GetNameLength(), 18u);
  EXPECT_EQ(back.GetItemBase(), 5u);
  EXPECT_EQ(written.m_values.at(SRCPARAM_PBNFORMAT2), device.m_values.at(SRCPARAM_PBNFORMAT2));
}

// The length must be absent from the target, not written as 0. Setting it to 10 beforehand shows
// that a merged label blocks the setter as well.
TEST(ParametersWriteTest, MergedLabelWritesNoLength) {
  CMemoryParamSource device;
  device.SetDWORD(SRCPARAM_MERGEDSTREAMNAME, 1);
  CPhonebookParameters parameters;
  ASSERT_EQ(parameters.Read(device, kClass, 0), 0u);
  parameters.SetNameLength(10);  // ignored while the label is merged
  CMemoryParamSource written;
  ASSERT_EQ(parameters.Write(written), 0u);
  DWORD merged = 0;
  ASSERT_TRUE(written.GetDWORD(SRCPARAM_MERGEDSTREAMNAME, &merged));
  EXPECT_EQ(merged, 1u);
  EXPECT_EQ(written.m_values.count(SRCPARAM_NAMELENGTH), 0u);
}

// One failed write does not stop the others or undo them, so the target can end up partly updated.
// The caller learns of it only from the returned code: 19, logged as 0x00000013, must survive the
// writes that succeed. The parameters were not read first, so the defaults of a new object can be
// written as well.
TEST(ParametersWriteTest, EveryWriteIsAttemptedAndTheFailureKept) {
  streams_test::CLogCapture log;
  CPhonebookParameters parameters;
  CMemoryParamSource written;
  written.m_writeFailures[SRCPARAM_EMPTYITEMS] = 19;
  EXPECT_EQ(parameters.Write(written), 19u);
  EXPECT_TRUE(log.Contains("Unable to store \"empty items\" parameter, error 0x00000013"));
  EXPECT_EQ(written.m_values.count(SRCPARAM_ITEMBASE), 1u);
  EXPECT_EQ(written.m_values.count(SRCPARAM_MERGEDSTREAMNAME), 1u);
}

// The single use of 0x0101 is taken from the copy, whose second request then fails. The original
// must still grant its own, which it could not if both shared the same sections.
TEST(ParametersCopyTest, CopyIsIndependent) {
  CMemoryParamSource device;
  device.SetWords(SRCPARAM_PBNFORMAT2, {1, 1, 0x0101, 20});
  device.SetDWORD(SRCPARAM_ITEMBASE, 3);
  CPhonebookParameters original;
  ASSERT_EQ(original.Read(device, kClass, 0), 0u);
  CPhonebookParameters copy;
  copy.CopyFrom(original);
  EXPECT_EQ(copy.GetItemBase(), 3u);
  WORD limit = 0;
  ASSERT_TRUE(copy.ReserveType(0x0101, 1, &limit));
  EXPECT_FALSE(copy.ReserveType(0x0101, 1, &limit));
  // The original keeps its usage: every entry starts from the class's counts.
  EXPECT_TRUE(original.ReserveType(0x0101, 1, &limit));
}

}  // namespace
