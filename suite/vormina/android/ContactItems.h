// Turns the contacts provider's data rows into phonebook entries of the phone-memory
// phonebook class: one entry per raw contact, ascending by raw contact id, whose index is the
// raw contact id.
//
// What goes where (Android column -> part type):
//   name: display name -> label; given, family, middle, prefix, suffix -> the name fields
//   phone: number -> a number part typed by the phone type (home, mobile, work, fax, pager,
//          ...); the primary number carries the default mark
//   e-mail, website, nickname, note, organisation (company, title, department): text parts
//   postal address: an address part (home, work or general) of its structured fields, or of
//          the formatted address as the street when there are none
//   event: birthday and anniversary as dates (FILETIME at 12:00 UTC; a date without a year
//          lies in 1601, which the phonebook shows with the current year)
// An entry without a display name takes the label the phone would show: the nickname, the
// company, the first e-mail address or the first number.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/android/ContactQueryOutput.h"

struct SContactEntry {
  std::int64_t rawContactId = 0;
  std::vector<BYTE> stream;
};

// Rows in any order; entries ascending by raw contact id.
std::vector<SContactEntry> BuildContactEntries(const std::vector<SContactDataRow>& rows);

// The phonebook parameter SRCPARAM_PBNFORMAT2 of the class: every type the entries use, each
// section without a usage limit, limits that the entries never exceed.
std::vector<BYTE> ContactFormatDescription();

// The number as a phone dials it: digits and + * #, with ',' (pause) as p and ';' (wait) as w;
// every other character goes.
std::u16string DialableNumber(std::u16string_view number);

// A date "YYYY-MM-DD" (anything after it is ignored) or "--MM-DD" as a FILETIME at 12:00 UTC;
// false for anything else or a day that does not exist.
bool ParseContactDate(std::string_view text, std::uint64_t* fileTime);
