/*
 * Lets item tests work with short byte strings and one line of text. Record and ItemHead build
 * input, DecodeInto runs it through an item's ProcessStream, and Describe turns the item into a
 * line that a test can compare as a whole; Encode goes the other way through CreateStream.
 * LoadItemFixture supplies input from hex files, and CTableStrings supplies a few fixed strings by
 * id.
 */
#include "tests/src/phonebook/support/ItemTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/win/TextConv.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace items_test {

namespace {

std::string Hex4(WORD v) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04X", v);
  return text;
}

std::string Quoted(std::u16string_view text) { return "\"" + ToUtf8(text) + "\""; }

// Writes the type, a star for the default mark and then the content: a default number of type
// 0x0103 with number type 1 and text 123 gives 0103* n01 "123". A dynamic_cast also matches
// derived classes, so a derived part type has to be tested before its base, or the base's branch
// would take it.
std::string DescribePart(const CRawPhonebookItem& item, const CRawItemPart& part) {
  std::string out = Hex4(part.GetType());
  if (part.GetDefaultMark()) {
    out += "*";
  }
  out += " ";
  if (const auto* number = dynamic_cast<const CNumberPart*>(&part)) {
    char type[8];
    std::snprintf(type, sizeof(type), "n%02X ", number->GetNumberType());
    return out + type + Quoted(number->GetText());
  }
  if (const auto* text = dynamic_cast<const CTextPart*>(&part)) {
    return out + Quoted(text->GetText());
  }
  if (const auto* stamp = dynamic_cast<const CTimestampPart*>(&part)) {
    out += "t=" + std::to_string(stamp->GetTime()) + " ->";
    // Parts are compared by address, and the position printed is the one in the parts list. A
    // stamp whose number part is null or belongs to another item gives "->none".
    for (std::size_t i = 0; i < item.GetPartCount(); ++i) {
      if (item.GetPart(i) == stamp->GetNumberPart()) {
        return out + "#" + std::to_string(i);
      }
    }
    return out + "none";
  }
  if (const auto* date = dynamic_cast<const CFileTimePart*>(&part)) {
    return out + "ft=" + std::to_string(date->GetFileTime());
  }
  if (const auto* address = dynamic_cast<const CAddressPart*>(&part)) {
    out += "{";
    bool first = true;
    for (const auto& [type, sub] : address->GetSubParts()) {
      out += (first ? "" : " ") + Hex4(type) + "=" + Quoted(sub->GetText());
      first = false;
    }
    return out + "}";
  }
  // Only the size of the picture data is printed, so two pictures of equal length with different
  // bytes look the same here.
  if (const auto* picture = dynamic_cast<const CPicturePart*>(&part)) {
    return out + "mime=\"" + picture->GetMimeType() + "\" file=" + Quoted(picture->GetFileName()) +
           " linked=" + (picture->IsLinked() ? "1" : "0") +
           " data=" + std::to_string(picture->GetSize());
  }
  if (const auto* account = dynamic_cast<const CAccountPart*>(&part)) {
    return out + "acct(" + Quoted(account->GetText1()) + "," + Quoted(account->GetText2()) + "," +
           Quoted(account->GetText3()) + "," + Quoted(account->GetText4()) + "," +
           (account->GetFlag() ? "1" : "0") + ")";
  }
  if (const auto* blob = dynamic_cast<const CBLOBPart*>(&part)) {
    out += "blob=";
    for (DWORD i = 0; i < blob->GetSize(); ++i) {
      char byte[4];
      std::snprintf(byte, sizeof(byte), "%02X", blob->GetData()[i]);
      out += byte;
    }
    return out;
  }
  // Reached by a part that matches none of the classes above; its content does not show.
  return out + "raw";
}

}  // namespace

// The leading :: selects the global function; without it this one would call itself without end.
std::string ToUtf8(std::u16string_view text) { return ::ToUtf8(text); }

Bytes LoadItemFixture(const std::string& name) {
  std::string folder;
  // A variable that is set but empty counts as unset, and the folder fixed at build time is used.
  if (const char* root = std::getenv("VORSHELL_TEST_DATA"); root != nullptr && *root != '\0') {
    folder = std::string(root) + "/src/phonebook/testdata";
  } else {
    folder = VORSHELL_PHONEBOOK_TESTDATA;
  }
  std::ifstream file(folder + "/" + name);
  if (!file) {
    // Throwing names the path; returning empty bytes would let a test go on with wrong input.
    throw std::runtime_error("missing fixture " + folder + "/" + name);
  }
  std::stringstream text;
  text << file.rdbuf();
  return streams_test::ParseHex(text.str());
}

// The length is separate from the data so that a test can write one that disagrees with it. Only
// its low 16 bits are written: 0x10004 comes out as 4.
Bytes RecordWithLength(WORD type, DWORD length, const Bytes& data) {
  Bytes bytes = Concat({U16(type), U16(static_cast<WORD>(length))});
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

Bytes Record(WORD type, const Bytes& data) {
  return RecordWithLength(type, static_cast<DWORD>(data.size()), data);
}

// The length counts UTF-16 units, not bytes, so a label of three letters writes 3.
Bytes ItemHead(DWORD index, const std::u16string& label) {
  return Concat({U32(index), U32(static_cast<DWORD>(label.size())), Utf16(label)});
}

std::string Describe(const CRawPhonebookItem& item) {
  // The cast to a signed type makes an index of 0xFFFFFFFF read as idx=-1.
  std::string out = "idx=" + std::to_string(static_cast<LONG>(item.GetIndex())) +
                    " label=" + Quoted(item.GetLabel()) + " names{";
  bool first = true;
  for (const auto& [type, text] : item.GetNameFields()) {
    out += (first ? "" : " ") + Hex4(type) + "=" + Quoted(text);
    first = false;
  }
  out += "} parts[";
  for (std::size_t i = 0; i < item.GetPartCount(); ++i) {
    out += (i == 0 ? "" : " | ") + DescribePart(item, *item.GetPart(i));
  }
  out += "] sync=";
  for (BYTE byte : item.GetSyncId()) {
    char hex[4];
    std::snprintf(hex, sizeof(hex), "%02X", byte);
    out += hex;
  }
  out += " mode=" + std::to_string(item.GetDefaultNumberMode()) +
         " extra=" + (item.GetExtraFlag() ? "1" : "0");
  return out;
}

// The caller owns the item and can look at what was decoded even after a failure; the flags are
// read after the call for the same reason.
DecodeOutcome DecodeInto(CRawPhonebookItem& item, const Bytes& bytes) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CMemBuffer buffer;
  DecodeOutcome outcome;
  outcome.result = item.ProcessStream(input, buffer);
  outcome.flags = item.GetFlags();
  return outcome;
}

// Returns whatever was written, also when CreateStream fails, so a test that cares has to pass
// result; null is allowed.
Bytes Encode(const CRawPhonebookItem& item, DWORD* result) {
  streams_test::CRecordingOutputStream output;
  const DWORD code = item.CreateStream(output);
  if (result != nullptr) {
    *result = code;
  }
  return output.m_bytes;
}

CTableStrings::CTableStrings()
    : m_strings{{13048, u"Time stamp"},  {13050, u"Group"},       {13051, u"Picture"},
                {13052, u"Ring tone"},   {13053, u"Voice dial"},  {13178, u"Binary data"},
                {13212, u"Text"}} {}

// An unknown id gives an empty string; find, unlike operator[], adds no entry.
std::u16string CTableStrings::LoadString(UINT id) const {
  const auto found = m_strings.find(id);
  return found == m_strings.end() ? std::u16string() : found->second;
}

}  // namespace items_test
