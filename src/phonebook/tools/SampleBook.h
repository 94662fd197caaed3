// The readable text form of a sample phonebook, one entry per `contact` line and the lines
// that follow it (docs/sample-phones.md has the whole list and an example):
//
//   contact LABEL              starts an entry; "" for an entry without a label
//   empty                      a position that holds nothing but its index
//     first | last | middle | prefix | suffix TEXT          name fields
//     number | home | mobile | fax | work NUMBER [default]  numbers; `default` marks the one
//                                                           the phone dials by default
//     email | url | company | note | nickname TEXT          texts
//     address [home | work] FIELD TEXT ...                  FIELD: street, extended, pobox,
//                                                           city, state, zip, country
//     birthday YYYY-MM-DD | --MM-DD                         (--MM-DD: a day without a year)
//     group NAME                                            a group hint
//     picture FILE SIZE FOREGROUND BACKGROUND               an avatar drawn by the tool;
//                                                           colours 0xRRGGBB
//
// Words are separated by blanks; a word in double quotes may hold blanks ("" inside quotes is
// one quote); a '#' where a word would start begins a comment (inside a word, as in a web
// address, it is a plain character). Indentation means nothing: a field line
// belongs to the entry above it. Texts are UTF-8 and become UTF-16; a 0 character is refused,
// since a phone ends a text there.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"

// Where an avatar comes from: the tool draws it (AvatarPicture.h), so a sample needs no
// binary file beside its text.
struct SSampleAvatar {
  std::u16string fileName;
  unsigned size = 0;     // width and height in pixels
  DWORD foreground = 0;  // 0xRRGGBB
  DWORD background = 0;
};

struct SSampleField {
  int line = 0;
  WORD type = 0;  // the PBN type of the part or name field
  // Name fields, numbers (as written, before the phone's normalisation), texts and group names.
  std::u16string text;
  bool isDefault = false;  // numbers only
  // Address parts: (field type, text) in the order written.
  std::vector<std::pair<WORD, std::u16string>> address;
  ULONGLONG fileTime = 0;  // birthdays
  SSampleAvatar avatar;    // pictures
};

struct SSampleEntry {
  int line = 0;
  bool empty = false;
  std::u16string label;
  std::vector<SSampleField> fields;
};

// Parses a whole sample phonebook. 0 and the entries in file order; ERROR_INVALID_DATA with
// *error as "NAME:LINE: what is wrong" and the entries read before the faulty line.
[[nodiscard]] DWORD ParseSampleBook(std::string_view text, const std::string& name, std::vector<SSampleEntry>* entries,
                                    std::string* error);

// Birthdays are kept at 12:00 UTC: a date shown in local time then stays on its day in every
// time zone from UTC-11 to UTC+11. A day without a year lies in 1601, the year the phonebook
// reads as "no year".
inline constexpr WORD kSampleBirthdayHourUtc = 12;
inline constexpr WORD kSampleNoYear = 1601;
