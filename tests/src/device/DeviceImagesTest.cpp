// The device layer against real phone images: what one handle writes, another reads.
#include <gtest/gtest.h>

#include <numeric>

#include "src/device/CClassParameters.h"
#include "src/device/CInputVorStream.h"
#include "src/device/COutputVorStream.h"
#include "src/device/CParamVorSource.h"
#include "src/device/CStreamCounter.h"
#include "src/device/ComVorStream.h"
#include "src/device/SourceKind.h"
#include "tests/src/device/BytesRecord.h"
#include "tests/src/device/PhoneImageFixture.h"

namespace {

constexpr DWORD kCapability = CAPABILITY_SMS;
constexpr DWORD kClass = SRCCLASS_SMSSTORAGEME;

// Both handles are opened on the same source id. A write through m_writer that shows up in
// m_reader has therefore passed through the device layer and is not an echo of state held by the
// writing object.
class DeviceImages : public PhoneImageFixture {
protected:
  // A failed ASSERT here makes googletest skip the test body, so the tests use the phone id and
  // both handles without checking them again.
  void SetUp() override {
    PhoneImageFixture::SetUp();
    m_phoneId = FindPhone();
    ASSERT_NE(m_phoneId, 0u) << "the sample images hold a phone that can place calls";
    ASSERT_EQ(m_writer.Open(m_phoneId), 0u);
    ASSERT_EQ(m_reader.Open(m_phoneId), 0u);
  }
  // Selects the class on the reader itself, because the writer's selection was made on another
  // handle. The checks are EXPECT because ASSERT needs a function returning void, so after a
  // failure the caller still gets whatever the record holds.
  std::vector<BYTE> ReadBack(DWORD streamId) {
    EXPECT_EQ(vorSelectClass(m_reader.GetHandle(), kCapability, kClass), 0u);
    CBytesRecord record(streamId);
    EXPECT_EQ(comReadVorStream(m_reader.GetHandle(), kCapability, record), 0u);
    return record.m_bytes;
  }
  // BYTE wraps after 255, so Bytes(301, 7) runs from 7 to 255 (249 values) and then from 0 to 51.
  static std::vector<BYTE> Bytes(std::size_t count, BYTE first) {
    std::vector<BYTE> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
  }

  DWORD m_phoneId = 0;
  CVorDataSource m_writer;
  CVorDataSource m_reader;
};

TEST_F(DeviceImages, ACommittedStreamIsSeenByAnotherHandle) {
  CBytesRecord record(3);
  record.m_bytes = Bytes(301, 7);  // several device writes, more than two buffer steps
  ASSERT_EQ(comSelectWriteVorStream(m_writer.GetHandle(), kCapability, kClass, record), 0u);
  EXPECT_EQ(ReadBack(3), record.m_bytes);

  CStreamCounter counter(kCapability);
  ASSERT_EQ(counter.ReadStreamCount(m_reader.GetHandle(), kClass), 0u);
  // Stream 3 was just written, so a count covering ids 0 to 3 is at least 4. The image may hold
  // more streams, hence no exact number.
  EXPECT_GE(counter.GetCount(), 4u);
}

TEST_F(DeviceImages, AFailedEncodeLeavesTheCommittedContent) {
  CBytesRecord first(2);
  first.m_bytes = Bytes(40, 1);
  ASSERT_EQ(comSelectWriteVorStream(m_writer.GetHandle(), kCapability, kClass, first), 0u);

  CBytesRecord second(2);
  // Starts at 100 where the first record starts at 1, so bytes of the failed encode cannot pass
  // for the old content.
  second.m_bytes = Bytes(40, 100);
  second.m_failAtWrite = 3;
  EXPECT_EQ(comSelectWriteVorStream(m_writer.GetHandle(), kCapability, kClass, second), ERROR_VOR_GENERIC);
  EXPECT_EQ(ReadBack(2), first.m_bytes);
  // The aborted bytes are not waiting to be committed by the next writer either.
  CBytesRecord third(2);
  // Three bytes after a 40-byte stream: equality below also proves that no tail of the longer
  // content survives a commit.
  third.m_bytes = Bytes(3, 50);
  ASSERT_EQ(comSelectWriteVorStream(m_writer.GetHandle(), kCapability, kClass, third), 0u);
  EXPECT_EQ(ReadBack(2), third.m_bytes);
}

TEST_F(DeviceImages, AnEmptyStreamReadsAsNoBytes) {
  ASSERT_EQ(vorSelectClass(m_writer.GetHandle(), kCapability, kClass), 0u);
  COutputVorStream output;
  (void)output.Init(m_writer.GetHandle(), kCapability, 1);
  ASSERT_EQ(output.Commit(), 0u);
  output.Close();

  ASSERT_EQ(vorSelectClass(m_reader.GetHandle(), kCapability, kClass), 0u);
  CInputVorStream input;
  ASSERT_EQ(input.Open(m_reader.GetHandle(), kCapability, 1), 0u);
  BYTE byte = 0;
  // Starts at 1 so that the 0 expected below must have been stored by Read.
  DWORD count = 1;
  EXPECT_EQ(input.Read(&byte, count), 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(DeviceImages, ClassParametersRoundTrip) {
  CClassParameters parameters(CAPABILITY_PHONEBOOK);
  ASSERT_EQ(parameters.ReadParameters(m_reader.GetHandle(), SRCCLASS_PHONEBOOKME, 0), 0u);
  EXPECT_EQ(parameters.GetFlags(), 0u) << "the demo phone's phonebook has no restrictions";

  CParamVorSource source;
  ASSERT_EQ(source.Open(m_writer.GetHandle(), CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  parameters.SetFlags(CLASSPARAM_READONLY | CLASSPARAM_GROWABLE);
  ASSERT_EQ(parameters.Write(source), 0u);

  // A fresh object read through the other handle, so the flags cannot come from the values set in
  // memory above.
  CClassParameters reread(CAPABILITY_PHONEBOOK);
  ASSERT_EQ(reread.ReadParameters(m_reader.GetHandle(), SRCCLASS_PHONEBOOKME, 0), 0u);
  EXPECT_EQ(reread.GetFlags(), CLASSPARAM_READONLY | CLASSPARAM_GROWABLE);
}

TEST_F(DeviceImages, SourcesOfTheSamples) {
  std::u16string label;
  ASSERT_EQ(m_reader.GetLabel(label), 0u);
  EXPECT_FALSE(label.empty());
  EXPECT_EQ(GetSourceKind(m_reader), SOURCE_KIND_PHONE);
  EXPECT_EQ(m_reader.PrepareFileSystem(SRCCLASS_FSROOT), 0u);

  // The SIM's parent is the phone.
  const DWORD simId = FindSource([](CVorDataSource& source) { return GetSourceKind(source) == SOURCE_KIND_SIM; });
  ASSERT_NE(simId, 0u);
  CVorDataSource sim;
  ASSERT_EQ(sim.Open(simId), 0u);
  CVorDataSource parent(comOpenParentSource(sim.GetHandle()));
  // Must hold before GetSourceObject() is dereferenced below.
  ASSERT_FALSE(parent.IsEmpty());
  EXPECT_EQ(parent.GetSourceObject()->GetNumber(), m_phoneId);
  EXPECT_FALSE(IsCallableSource(sim));

  // A stored backup is no phone to call from.
  const DWORD backupId =
      FindSource([](CVorDataSource& source) { return GetSourceKind(source) == SOURCE_KIND_BACKUP; });
  ASSERT_NE(backupId, 0u);
  // Passes the source id, where the SIM check above passes an open source.
  EXPECT_FALSE(IsCallableSource(backupId));
}

}  // namespace
