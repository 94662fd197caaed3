/*
 * Builds the record each hex fixture stands for and lists, in file order, which fixture lines
 * belong to which field. Small factories make the field entries: each holds a line count, a
 * comparison of two records, and flags that say what a cut after the field means. FixtureCases
 * joins fixture name, record builder and field list into one case. Background supplies a record
 * with recognisable old values to decode over.
 */
#include "tests/src/messages/support/SmsRecordCases.h"

#include <algorithm>
#include <stdexcept>

namespace messages_test {

namespace {

// Turns a setter's error code into an exception, so a record that was only partly built never
// reaches a test.
void Check(DWORD error) {
  if (error != 0) {
    throw std::runtime_error("setter failed while building a test record");
  }
}

// Compares through the given getter, which the lambda keeps by value, so the entry can outlive
// this call. One line is the usual span; the sent time extension passes 3.
template <typename T>
SmsFieldLines Field(std::string name, T (CRawSMS::*get)() const, int lines = 1) {
  return {std::move(name), lines,
          [get](const CRawSMS& a, const CRawSMS& b) { return (a.*get)() == (b.*get)(); }};
}

// A string spans two fixture lines, one for its unit count and one for its units.
SmsFieldLines Text(std::string name, const std::u16string& (CRawSMS::*get)() const) {
  return {std::move(name), 2,
          [get](const CRawSMS& a, const CRawSMS& b) { return (a.*get)() == (b.*get)(); }};
}

SmsFieldLines Header() {
  SmsFieldLines field{"header", 2, [](const CRawSMS& a, const CRawSMS& b) {
                        // The sizes are compared first; std::equal takes only the end of the first
                        // range and would read past a shorter second header.
                        return a.GetHeaderSize() == b.GetHeaderSize() &&
                               std::equal(a.GetHeader(), a.GetHeader() + a.GetHeaderSize(), b.GetHeader());
                      }};
  field.emptiedOnceStarted = true;
  return field;
}

// Compares only the first length bytes, so bytes beyond those the fixture holds do not matter. The
// length must not exceed the stored period, as the iterators are not checked.
SmsFieldLines Validity(int length) {
  return {"validity period", 1, [length](const CRawSMS& a, const CRawSMS& b) {
            return std::equal(a.GetValidityPeriod().begin(), a.GetValidityPeriod().begin() + length,
                              b.GetValidityPeriod().begin());
          }};
}

// Takes its field by value, so the flag is set on a copy. FixtureCases relies on this: type ends
// the body in the command case but is followed by state in the invalid one.
SmsFieldLines BodyEnd(SmsFieldLines field) {
  field.cleanEndAfter = true;
  return field;
}

SmsFieldLines SentTimeEntry() {
  SmsFieldLines field = Field("sent time extension", &CRawSMS::GetSentTime, 3);
  field.cleanEndAfter = true;
  return field;
}

// The comparison is always true because the record keeps nothing of such an entry. A test that
// writes the record back must leave these lines out, which droppedOnWrite tells it.
SmsFieldLines UnknownEntry(int lines) {
  SmsFieldLines field{"unknown extension", lines, [](const CRawSMS&, const CRawSMS&) { return true; }};
  field.cleanEndAfter = true;
  field.droppedOnWrite = true;
  return field;
}

CRawSMS Deliver() {
  CRawSMS r;
  r.SetType(SMS_TYPE_DELIVER);
  r.SetState(7);
  Check(r.SetFirstOctetAndValidity(0x04));
  Check(r.SetServiceCentre(u"+49", 145));
  Check(r.SetNumber(u"5551", 129));
  r.SetProtocolIdentifier(0x3F);
  r.SetDataCodingScheme(0x08);
  r.SetMessageTime(100000000, 0x04);
  const BYTE header[] = {0x08, 0x04, 0x12, 0x34, 0x02, 0x01};
  Check(r.SetHeader(header, sizeof(header)));
  // The last unit, U+041F, has a high byte that is not zero, so losing half of a unit would show.
  Check(r.SetText(u"Hi\u041F"));
  r.SetSentTime(10000);
  return r;
}

CRawSMS Submit() {
  CRawSMS r;
  r.SetType(SMS_TYPE_SUBMIT);
  r.SetState(2);
  // Eight different bytes, so a shifted or shortened period shows up in the Validity(8)
  // comparison.
  const BYTE validity[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  Check(r.SetFirstOctetAndValidity(0x19, validity));
  Check(r.SetServiceCentre(u"+49", 145));
  Check(r.SetNumber(u"123", 129));
  r.SetMessageReference(0x2A);
  r.SetProtocolIdentifier(0);
  r.SetDataCodingScheme(0x10);
  const BYTE header[] = {0x08, 0x04, 0xAB, 0xCD, 0x03, 0x02};
  Check(r.SetHeader(header, sizeof(header)));
  Check(r.SetText(u"OK"));
  // One above the lowest 32-bit signed value; StatusReport uses the highest, so the two cover both
  // ends of the range.
  r.SetSentTime(-2147483647);
  return r;
}

CRawSMS StatusReport() {
  CRawSMS r;
  r.SetType(SMS_TYPE_STATUS_REPORT);
  r.SetState(9);
  Check(r.SetFirstOctetAndValidity(0x06));
  Check(r.SetServiceCentre(u"99", 129));
  Check(r.SetNumber(u"+12", 145));
  r.SetMessageReference(0x2A);
  // Report and message get different times and zones, so reading them in the wrong order cannot go
  // unnoticed.
  r.SetReportTime(1000000, 0x08);
  r.SetMessageTime(2000000, 0x88);
  r.SetStatus(0x30);
  r.SetSentTime(2147483647);
  return r;
}

CRawSMS Invalid() {
  CRawSMS r;
  r.SetType(SMS_TYPE_INVALID);
  // The two low bytes differ, so a wrong byte order would change the value.
  r.SetState(0x1234);
  r.SetSentTime(42);
  return r;
}

// Only the type and sent time are set, because this fixture's body is the type alone.
CRawSMS Command() {
  CRawSMS r;
  r.SetType(SMS_TYPE_COMMAND);
  r.SetSentTime(1000);
  return r;
}

}  // namespace

// The old texts and the 0xEE bytes are easy to recognise in Describe output, which shows which
// fields a read left alone.
CRawSMS Background() {
  CRawSMS r;
  r.SetType(SMS_TYPE_INVALID);
  r.SetState(0x5555);
  // Every byte is different, so a period that was overwritten only in part can be told from an
  // untouched one.
  const BYTE validity[] = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8};
  Check(r.SetFirstOctetAndValidity(0xFF, validity));
  Check(r.SetServiceCentre(u"old centre", 1));
  Check(r.SetNumber(u"old number", 2));
  r.SetMessageReference(0xEE);
  r.SetProtocolIdentifier(0xEE);
  r.SetDataCodingScheme(0xEE);
  r.SetStatus(0xEE);
  r.SetReportTime(-5, 0xEE);
  r.SetMessageTime(-6, 0xEE);
  const BYTE header[] = {0xEE, 0xEE};
  Check(r.SetHeader(header, sizeof(header)));
  Check(r.SetText(u"old text"));
  // ProcessStream forgets the sent time first, so "not reached" means not set.
  r.SetSentTime(kSmsNotSet);
  return r;
}

std::vector<SmsFixtureCase> FixtureCases() {
  // The shared entries carry no flags; BodyEnd adds its flag where a fixture's body stops.
  const SmsFieldLines type = Field("type", &CRawSMS::GetType);
  const SmsFieldLines state = Field("state", &CRawSMS::GetState);
  const SmsFieldLines firstOctet = Field("first octet", &CRawSMS::GetFirstOctet);
  const SmsFieldLines centreType = Field("service centre type", &CRawSMS::GetServiceCentreType);
  const SmsFieldLines centre = Text("service centre", &CRawSMS::GetServiceCentre);
  const SmsFieldLines numberType = Field("number type", &CRawSMS::GetNumberType);
  const SmsFieldLines number = Text("number", &CRawSMS::GetNumber);
  const SmsFieldLines reference = Field("message reference", &CRawSMS::GetMessageReference);
  const SmsFieldLines pid = Field("protocol identifier", &CRawSMS::GetProtocolIdentifier);
  const SmsFieldLines dcs = Field("data coding scheme", &CRawSMS::GetDataCodingScheme);
  const SmsFieldLines messageTime = Field("message time", &CRawSMS::GetMessageTime);
  const SmsFieldLines messageZone = Field("message time zone", &CRawSMS::GetMessageTimeZone);
  const SmsFieldLines reportTime = Field("report time", &CRawSMS::GetReportTime);
  const SmsFieldLines reportZone = Field("report time zone", &CRawSMS::GetReportTimeZone);
  const SmsFieldLines status = Field("status", &CRawSMS::GetStatus);
  const SmsFieldLines text = Text("text", &CRawSMS::GetText);

  return {
      {"deliver_full.hex", Deliver,
       {type, state, firstOctet, centreType, centre, numberType, number, pid, dcs, messageTime,
        messageZone, Header(), BodyEnd(text), SentTimeEntry(), UnknownEntry(3)}},
      {"submit_full.hex", Submit,
       {type, state, firstOctet, centreType, centre, numberType, number, reference, pid, dcs,
        Validity(8), Header(), BodyEnd(text), SentTimeEntry(), UnknownEntry(2)}},
      {"status_report_full.hex", StatusReport,
       {type, state, firstOctet, centreType, centre, numberType, number, reference, reportTime,
        reportZone, messageTime, messageZone, BodyEnd(status), SentTimeEntry(), UnknownEntry(3)}},
      {"invalid_full.hex", Invalid, {type, BodyEnd(state), SentTimeEntry(), UnknownEntry(3)}},
      {"command_with_extension.hex", Command, {BodyEnd(type), SentTimeEntry()}},
      {"empty.hex", [] { return CRawSMS(); }, {BodyEnd(type)}},
  };
}

}  // namespace messages_test
