// Listing, opening and reading data sources of phone images, and the handle rules every
// function keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/TestPhones.h"

namespace {

// Gives each test an image with a phone and a SIM source, and an open handle on the phone. No
// class is selected yet: a test that works with streams calls vorSelectClass first. Ids are looked
// up by label, because their values are not fixed.
class SourceAccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_imagePath = m_phones.AddImage("test", kTestPhoneDescription);
    m_phoneId = m_phones.SourceIdByLabel(u"Test Phone");
    m_simId = m_phones.SourceIdByLabel(u"Test SIM");
    ASSERT_NE(m_phoneId, 0u);
    ASSERT_NE(m_simId, 0u);
    ASSERT_EQ(vorOpenSource(&m_handle, m_phoneId), 0u);
  }
  void TearDown() override {
    // TearDown also runs when SetUp gave up early, and then there may be no handle to close.
    if (m_handle != 0) {
      EXPECT_EQ(vorCloseSource(m_handle), 0u);
    }
  }

  // Asks for the size with a null buffer and then reads that many bytes. An empty result can mean
  // a failure or an empty stream, so the caller has to look at the code to tell them apart.
  std::vector<BYTE> ReadStream(HSOURCE handle, DWORD capability, DWORD stream, DWORD* code) {
    DWORD size = 0;
    *code = vorReadStream(handle, capability, stream, 0, 0, nullptr, &size);
    if (*code != 0) {
      return {};
    }
    std::vector<BYTE> data(size);
    *code = vorReadStream(handle, capability, stream, 0, 0, data.data(), &size);
    // The second call sets size to the bytes it delivered, and the buffer follows it.
    data.resize(size);
    return data;
  }

  // Writes at offset 0 and leaves the bytes pending; the caller commits or aborts them.
  DWORD WriteAll(HSOURCE handle, DWORD capability, DWORD stream, const std::string& text) {
    DWORD size = static_cast<DWORD>(text.size());
    return vorWriteStream(handle, capability, stream, 0, text.data(), &size);
  }

  CTestPhones m_phones;
  std::string m_imagePath;
  DWORD m_phoneId = 0;
  DWORD m_simId = 0;
  HSOURCE m_handle = 0;
};

std::vector<BYTE> Bytes(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

TEST_F(SourceAccessTest, ListsBothSourcesOfAnImageWithKindsAndParent) {
  const std::vector<DWORD> ids = m_phones.SourceIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], m_phoneId);
  EXPECT_EQ(ids[1], m_simId);

  HSOURCE sim = 0;
  ASSERT_EQ(vorOpenSource(&sim, m_simId), 0u);
  EXPECT_EQ(vorGetSourceObject(m_handle)->GetUniqueId().type, 1);
  EXPECT_EQ(vorGetSourceObject(sim)->GetUniqueId().type, 4);
  EXPECT_EQ(vorGetSourceObject(sim)->GetNumber(), m_simId);

  DWORD parent = 0;
  // The size goes in as the room available and comes back as the bytes used, so it is set anew
  // before the next call.
  DWORD size = sizeof parent;
  EXPECT_EQ(vorGetParameter(sim, CAPABILITY_GLOBAL, SRCPROP_PARENTSOURCESESSION, &parent, &size), 0u);
  EXPECT_EQ(parent, m_phoneId);
  size = sizeof parent;
  // A source without a parent answers that the parameter is not supported; it does not give 0 as
  // the parent's id.
  EXPECT_EQ(vorGetParameter(m_handle, CAPABILITY_GLOBAL, SRCPROP_PARENTSOURCESESSION, &parent, &size),
            VOR_E_UNSUPPORTED_PARAM);
  EXPECT_EQ(vorCloseSource(sim), 0u);
}

TEST_F(SourceAccessTest, IdsStayTheSameWhenImagesAreAddedAndRescanned) {
  m_phones.AddImage("another", kTestPhoneDescription);  // sorts before "test"
  const std::vector<DWORD> ids = m_phones.SourceIds();
  ASSERT_EQ(ids.size(), 4u);
  // The new image comes first and moves the old pair from places 0 and 1 to places 2 and 3. Their
  // ids stay, so an id belongs to the source and not to its place in the list.
  EXPECT_EQ(ids[2], m_phoneId);
  EXPECT_EQ(ids[3], m_simId);
  EXPECT_NE(ids[0], m_phoneId);
  EXPECT_EQ(m_phones.SourceIds(), ids);
}

TEST_F(SourceAccessTest, UnknownSourceIdIsRefused) {
  // Starts as a non-zero value, so the check below proves that a failed open clears it.
  HSOURCE handle = 0x1234;
  EXPECT_EQ(vorOpenSource(&handle, 0x7FFFFFF0), VOR_E_NO_SUCH_SOURCE);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(vorOpenSource(nullptr, m_phoneId), ERROR_INVALID_PARAMETER);
}

TEST_F(SourceAccessTest, DuplicateStaysValidAfterTheFirstIsClosed) {
  // Selected before duplicating: the duplicate reads below without selecting anything itself, so
  // the selection must come along with it.
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  HSOURCE duplicate = 0;
  ASSERT_EQ(vorDuplicateHandle(m_handle, &duplicate), 0u);
  EXPECT_NE(duplicate, m_handle);
  ASSERT_EQ(vorCloseSource(m_handle), 0u);
  EXPECT_FALSE(vorIsSource(m_handle));
  EXPECT_TRUE(vorIsSource(duplicate));
  DWORD code = 0;
  EXPECT_EQ(ReadStream(duplicate, CAPABILITY_PHONEBOOK, 0, &code), (std::vector<BYTE>{0x0a, 0x0b, 0x0c}));
  EXPECT_EQ(code, 0u);
  // The first handle is closed already, so TearDown is given the duplicate to close.
  m_handle = duplicate;
}

// Every kind of function refuses a closed handle, a made-up value and a value of the right
// kind that was never handed out, and touches nothing.
TEST_F(SourceAccessTest, EveryFunctionRejectsHandlesItDidNotHandOut) {
  HSOURCE closed = 0;
  ASSERT_EQ(vorOpenSource(&closed, m_phoneId), 0u);
  ASSERT_EQ(vorCloseSource(closed), 0u);
  const HSOURCE bad[] = {closed, 0, 0x12345678, 0x53FFFFFE, 0xFFFFFFFF};
  for (HSOURCE handle : bad) {
    SCOPED_TRACE(handle);
    // The buffer and sizes are usable ones, so the handle is what each call has to object to.
    BYTE buffer[16] = {};
    DWORD size = sizeof buffer;
    DWORD value = 0;
    HSOURCE out = 0;
    EXPECT_FALSE(vorIsSource(handle));
    EXPECT_EQ(vorGetSourceObject(handle), nullptr);
    EXPECT_EQ(vorCloseSource(handle), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorDuplicateHandle(handle, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorTestCapability(handle, CAPABILITY_CALLS, &value), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorGetParameter(handle, CAPABILITY_GLOBAL, SRCPROP_STATUS, buffer, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorSetParameter(handle, CAPABILITY_PHONEBOOK, SRCPARAM_NAMELENGTH, buffer, 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorReadStream(handle, CAPABILITY_PHONEBOOK, 0, 0, 0, buffer, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, buffer, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorCacheControl(handle, CAPABILITY_PHONEBOOK, VOR_CACHE_NORMAL), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorTerminateSourceOp(handle), ERROR_INVALID_HANDLE);
    // The registering functions return a registration number and not an error code, so a refusal
    // shows as 0.
    EXPECT_EQ(vorRegisterSourceNotification(handle, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST,
                                            [](HSOURCE, DWORD, DWORD, void*, DWORD) -> DWORD { return 0; }, nullptr,
                                            u"t"),
              0u);
    EXPECT_EQ(vorUnregisterSourceNotification(handle, 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(vorRegisterProgressNotifiaction(handle, 0, nullptr, nullptr, nullptr, nullptr), 0u);
  }
  // The good handle still works afterwards.
  EXPECT_TRUE(vorIsSource(m_handle));
}

TEST_F(SourceAccessTest, SelectingAClassTheSourceLacksGives11004) {
  // Two different refusals: an SMS class this phone does not have gives VOR_E_NO_SUCH_CLASS, while
  // a phonebook class asked for under the SMS capability is a wrong argument.
  EXPECT_EQ(vorSelectClass(m_handle, CAPABILITY_SMS, SRCCLASS_SMSSTORAGESIM), VOR_E_NO_SUCH_CLASS);
  EXPECT_EQ(vorSelectClass(m_handle, CAPABILITY_SMS, SRCCLASS_PHONEBOOKME), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorSelectClass(m_handle, CAPABILITY_FILESYSTEM, SRCCLASS_GLOBAL), 0u);
  DWORD size = 0;
  // The refused selections left no SMS class selected, so the read fails with the code for a
  // missing class.
  EXPECT_EQ(vorReadStream(m_handle, CAPABILITY_SMS, 0, 0, 0, nullptr, &size), VOR_E_NO_SUCH_CLASS);
}

TEST_F(SourceAccessTest, CapabilityTestTellsWhatTheSourceHas) {
  HSOURCE sim = 0;
  ASSERT_EQ(vorOpenSource(&sim, m_simId), 0u);
  const struct {
    HSOURCE handle;
    DWORD capability;
    bool expected;
  } cases[] = {{m_handle, CAPABILITY_CALLS, true},  {m_handle, CAPABILITY_USSD, true},
               {m_handle, CAPABILITY_KEYPAD, false}, {sim, CAPABILITY_PHONEBOOK, true},
               {sim, CAPABILITY_CALLS, false}};
  for (const auto& c : cases) {
    // Starts at 99, so the cases that expect no support pass only if the call really writes 0.
    DWORD supported = 99;
    EXPECT_EQ(vorTestCapability(c.handle, c.capability, &supported), 0u);
    EXPECT_EQ(supported != 0, c.expected) << c.capability;
  }
  EXPECT_EQ(vorCloseSource(sim), 0u);
}

TEST_F(SourceAccessTest, ParametersGiveSizesValuesAndClearFailures) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD size = 0;
  ASSERT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_PBNFORMAT2, nullptr, &size), 0u);
  EXPECT_EQ(size, 12u);  // six 16-bit words
  std::vector<WORD> words(6);
  // Room for 4 bytes where 12 are needed: the call fails and writes the needed size back, so a
  // caller can enlarge the buffer and try again.
  DWORD small = 4;
  EXPECT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_PBNFORMAT2, words.data(), &small),
            ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small, 12u);
  ASSERT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_PBNFORMAT2, words.data(), &size), 0u);
  EXPECT_EQ(words, (std::vector<WORD>{1, 2, 0x0201, 30, 0x0202, 30}));

  DWORD value = 0;
  size = sizeof value;
  EXPECT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_SAMELABELS, &value, &size),
            VOR_E_UNSUPPORTED_PARAM);
  size = sizeof value;
  ASSERT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &value, &size), 0u);
  // Stream 1 is a gap, but it counts: the highest stream is 2, so the count is 2 + 1 = 3.
  EXPECT_EQ(value, 3u);  // streams 0 and 2: one past the highest

  WCHAR label[32] = {};
  size = sizeof label;
  ASSERT_EQ(vorGetParameter(m_handle, CAPABILITY_GLOBAL, SRCPROP_LABEL, label, &size), 0u);
  EXPECT_EQ(std::u16string(label), u"Test Phone");
  // The size is in bytes and includes the terminator: (10 + 1) characters of 2 bytes make 22.
  EXPECT_EQ(size, (10u + 1u) * 2u);

  const DWORD newLength = 42;
  ASSERT_EQ(vorSetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_NAMELENGTH, &newLength, 4), 0u);
  size = sizeof value;
  ASSERT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_NAMELENGTH, &value, &size), 0u);
  EXPECT_EQ(value, 42u);
  // The stream count follows from the streams that exist, so it cannot be set the way the name
  // length can.
  EXPECT_EQ(vorSetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &newLength, 4), ERROR_ACCESS_DENIED);
}

TEST_F(SourceAccessTest, StreamsReadWholeWithSizeThenContentAndGapsAreEmpty) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD code = 0;
  EXPECT_EQ(ReadStream(m_handle, CAPABILITY_PHONEBOOK, 0, &code), (std::vector<BYTE>{0x0a, 0x0b, 0x0c}));
  // Stream 1 was not stored but lies below the highest one, so it reads as empty with code 0.
  // Stream 3 lies past the end and is an error.
  EXPECT_EQ(ReadStream(m_handle, CAPABILITY_PHONEBOOK, 1, &code), std::vector<BYTE>());
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ReadStream(m_handle, CAPABILITY_PHONEBOOK, 2, &code), Bytes("third"));
  ReadStream(m_handle, CAPABILITY_PHONEBOOK, 3, &code);
  EXPECT_EQ(code, VOR_E_NO_SUCH_STREAM);

  char part[3] = {};
  DWORD size = sizeof part;
  // From offset 3 the five bytes of "third" have 2 left, fewer than the 3 that fit. A short read
  // is a success, and size tells how much came.
  ASSERT_EQ(vorReadStream(m_handle, CAPABILITY_PHONEBOOK, 2, 3, 0, part, &size), 0u);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(std::string(part, size), "rd");
}

// One handle writes while a second one, opened on the same phone, reads. What the second sees
// shows when written bytes become content.
TEST_F(SourceAccessTest, WritesStayPendingUntilCommitAndAbortLeavesTheOldContent) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  HSOURCE other = 0;
  ASSERT_EQ(vorOpenSource(&other, m_phoneId), 0u);
  ASSERT_EQ(vorSelectClass(other, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD code = 0;
  ASSERT_EQ(ReadStream(other, CAPABILITY_PHONEBOOK, 0, &code).size(), 3u);  // fills its cache

  ASSERT_EQ(WriteAll(m_handle, CAPABILITY_PHONEBOOK, 0, "new "), 0u);
  DWORD size = 7;
  // Continues where the first write ended: 4 bytes from offset 0 and 7 from offset 4 make the 11
  // bytes of "new content".
  ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, 4, "content", &size), 0u);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(ReadStream(other, CAPABILITY_PHONEBOOK, 0, &code).size(), 3u) << "pending bytes are not content";
  size = 1;
  // With 11 bytes pending, a write at 20 would leave bytes 11 to 19 without a value. The refusal
  // does not harm what is pending, as the commit below shows.
  EXPECT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, 20, "x", &size), ERROR_INVALID_PARAMETER)
      << "a write past the end would leave a hole";

  ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr), 0u);
  // This handle had already read the old three bytes, so the commit must also reach what other
  // handles have cached.
  EXPECT_EQ(ReadStream(other, CAPABILITY_PHONEBOOK, 0, &code), Bytes("new content"));

  ASSERT_EQ(WriteAll(m_handle, CAPABILITY_PHONEBOOK, 0, "discarded"), 0u);
  ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, VOR_STREAM_ABORT_OFFSET, nullptr, nullptr), 0u);
  // A commit with nothing pending makes an empty stream. With 5 as the highest stream, the count
  // checked below becomes 6.
  ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 5, 0, nullptr, nullptr), 0u);  // empty stream 5
  EXPECT_EQ(ReadStream(other, CAPABILITY_PHONEBOOK, 0, &code), Bytes("new content"));
  DWORD count = 0;
  size = sizeof count;
  ASSERT_EQ(vorGetParameter(other, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), 0u);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(vorCloseSource(other), 0u);

  // The commit reached the file: a fresh connection sees it.
  std::unique_ptr<CPhoneImage> image;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(m_imagePath, &image, &message), 0u) << message;
  std::vector<BYTE> stored;
  bool found = false;
  ASSERT_EQ(image->ReadStream(1, SRCCLASS_PHONEBOOKME, 0, stored, &found), 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(stored, Bytes("new content"));
}

TEST_F(SourceAccessTest, AnEmptyWriteBeginsAStreamThatCommitsEmpty) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD size = 0;
  // Nothing is pending yet, so 0 is the one offset a write can start at, whatever its size.
  EXPECT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, 1, "x", &size), ERROR_INVALID_PARAMETER)
      << "even an empty write may not leave a hole";
  size = 0;
  // The pointers are not null, so this is a write of zero bytes and not a commit. It begins an
  // empty pending stream, which the next call then commits over the old content.
  ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, 0, "x", &size), 0u);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr), 0u);
  DWORD code = 0;
  EXPECT_TRUE(ReadStream(m_handle, CAPABILITY_PHONEBOOK, 0, &code).empty());
  EXPECT_EQ(code, 0u);
}

TEST_F(SourceAccessTest, ReadOnlyClassRefusesCommits) {
  m_phones.AddImage("backup", R"(
source backup
  uid 0 7
  label "Backup"
  capability 256
  class SRCCLASS_PHONEBOOKME
    param SRCPARAM_DISABLEDOPS u32 1
    stream 0 text "kept"
)");
  const DWORD id = m_phones.SourceIdByLabel(u"Backup");
  HSOURCE backup = 0;
  ASSERT_EQ(vorOpenSource(&backup, id), 0u);
  ASSERT_EQ(vorSelectClass(backup, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  // The write is accepted because it only adds pending bytes; the class refuses at the commit, and
  // the stored text stays as it was.
  ASSERT_EQ(WriteAll(backup, CAPABILITY_PHONEBOOK, 0, "lost"), 0u);
  EXPECT_EQ(vorWriteStream(backup, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr), ERROR_ACCESS_DENIED);
  DWORD code = 0;
  EXPECT_EQ(ReadStream(backup, CAPABILITY_PHONEBOOK, 0, &code), Bytes("kept"));
  EXPECT_EQ(vorCloseSource(backup), 0u);
}

TEST_F(SourceAccessTest, CacheModesAreCheckedAndStreamByStreamReadsTheSameData) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  // VOR_CACHE_STREAM_BY_STREAM comes last in the list, so it is the mode in force for the reads
  // below. The refused mode 1 does not stop them from working.
  for (DWORD mode : {VOR_CACHE_NORMAL, VOR_CACHE_INVALIDATE, VOR_CACHE_READ_THROUGH, VOR_CACHE_STREAM_BY_STREAM}) {
    EXPECT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, mode), 0u) << mode;
  }
  EXPECT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, 1), ERROR_INVALID_PARAMETER);
  DWORD code = 0;
  EXPECT_EQ(ReadStream(m_handle, CAPABILITY_PHONEBOOK, 2, &code), Bytes("third"));
  // Fetching streams singly must still tell a stream past the end from an empty one, with the same
  // code as a normal read.
  ReadStream(m_handle, CAPABILITY_PHONEBOOK, 3, &code);
  EXPECT_EQ(code, VOR_E_NO_SUCH_STREAM);
}

}  // namespace
