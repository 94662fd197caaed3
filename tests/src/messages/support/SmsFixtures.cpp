/*
 * Turns hex fixture files into byte lines, builds record bytes by hand, and moves records to and
 * from bytes through in-memory streams. LoadFixtureLines keeps one vector per line with bytes, so
 * a test can cut or compare at field borders, and Join makes the whole stream of them. Decode and
 * Encode wrap the record's own stream methods and pass their error codes on, and Describe prints a
 * record when a comparison fails.
 */
#include "tests/src/messages/support/SmsFixtures.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "src/streams/CInputMemStream.h"
#include "tests/src/messages/support/SmsTestStreams.h"

namespace messages_test {

namespace {

std::string TestDataFolder() {
  // A variable that is set but empty counts as unset and falls through to the built-in path.
  if (const char* root = std::getenv("VORSHELL_TEST_DATA"); root != nullptr && *root != '\0') {
    return std::string(root) + "/src/messages/testdata";
  }
  return VORSHELL_MESSAGES_TESTDATA;
}

std::string Hex(std::u16string_view text) {
  std::ostringstream out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out << static_cast<char>(unit);
    } else {
      // std::hex stays in force on a stream, so decimal is restored after each unit.
      out << "\\u" << std::hex << static_cast<unsigned>(unit) << std::dec;
    }
  }
  return out.str();
}

}  // namespace

std::vector<Bytes> LoadFixtureLines(const std::string& name) {
  const std::string path = TestDataFolder() + "/" + name;
  std::ifstream file(path);
  // A file that did not open would otherwise read as a fixture without lines.
  if (!file) {
    throw std::runtime_error("missing fixture " + path);
  }
  std::vector<Bytes> lines;
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) {
      line.erase(comment);
    }
    std::istringstream words(line);
    std::string word;
    Bytes bytes;
    while (words >> word) {
      // The check comes before stoul, which would also take a word such as +1. The casts matter
      // because isxdigit is undefined for negative char values.
      if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
          !std::isxdigit(static_cast<unsigned char>(word[1]))) {
        throw std::runtime_error("not a hex byte in " + name + ": " + word);
      }
      bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
    }
    // Blank and comment-only lines add no entry, so indexes into the result count only lines that
    // hold bytes.
    if (!bytes.empty()) {
      lines.push_back(std::move(bytes));
    }
  }
  return lines;
}

Bytes Join(const std::vector<Bytes>& lines) {
  Bytes all;
  for (const Bytes& line : lines) {
    all.insert(all.end(), line.begin(), line.end());
  }
  return all;
}

CSmsBytes& CSmsBytes::U8(BYTE value) {
  m_bytes.push_back(value);
  return *this;
}

// Low byte first: 0x1234 is stored as 34 12.
CSmsBytes& CSmsBytes::U16(WORD value) {
  m_bytes.push_back(static_cast<BYTE>(value));
  m_bytes.push_back(static_cast<BYTE>(value >> 8));
  return *this;
}

CSmsBytes& CSmsBytes::U32(DWORD value) {
  for (int shift = 0; shift < 32; shift += 8) {
    m_bytes.push_back(static_cast<BYTE>(value >> shift));
  }
  return *this;
}

// The count is in UTF-16 units, not bytes: Hi becomes 02 00 00 00 48 00 69 00.
CSmsBytes& CSmsBytes::Str(std::u16string_view text) {
  U32(static_cast<DWORD>(text.size()));
  for (char16_t unit : text) {
    U16(unit);
  }
  return *this;
}

CSmsBytes& CSmsBytes::Raw(const Bytes& bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

CSmsBytes& CSmsBytes::Fill(std::size_t count, BYTE value) {
  m_bytes.insert(m_bytes.end(), count, value);
  return *this;
}

std::string Describe(const CRawSMS& r) {
  std::ostringstream out;
  // int{} makes the byte-sized fields print as numbers; a BYTE would go out as a character.
  out << "type " << r.GetType() << ", state " << r.GetState() << ", first octet "
      << int{r.GetFirstOctet()} << ", pid " << int{r.GetProtocolIdentifier()} << ", dcs "
      << int{r.GetDataCodingScheme()} << ", mr " << int{r.GetMessageReference()} << ", status "
      << int{r.GetStatus()} << "\nreport time " << r.GetReportTime() << "/"
      << int{r.GetReportTimeZone()} << ", message time " << r.GetMessageTime() << "/"
      << int{r.GetMessageTimeZone()} << ", sent time " << r.GetSentTime() << "\nnumber "
      << r.GetNumberType() << " '" << Hex(r.GetNumber()) << "', service centre "
      << r.GetServiceCentreType() << " '" << Hex(r.GetServiceCentre()) << "', text '"
      << Hex(r.GetText()) << "'\nheader";
  for (DWORD i = 0; i < r.GetHeaderSize(); ++i) {
    out << ' ' << std::hex << int{r.GetHeader()[i]} << std::dec;
  }
  out << "\nvalidity";
  for (BYTE b : r.GetValidityPeriod()) {
    out << ' ' << std::hex << int{b} << std::dec;
  }
  out << "\nflags " << r.GetFlags() << '\n';
  return out.str();
}

// The record is not reset here, so whatever it held before the call is still there for
// ProcessStream to keep or replace.
DWORD Decode(const Bytes& bytes, CRawSMS& record) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  return record.ProcessStream(input);
}

// The bytes written so far are returned even when error is not 0. This stream never fails by
// itself, so an error comes from the record.
Bytes Encode(const CRawSMS& record, DWORD& error) {
  CRecordingOutputStream output;
  error = record.CreateStream(output);
  return output.m_bytes;
}

}  // namespace messages_test
