// The readable text form of a phone image, as `vorimage create` reads it.
//
// One directive per line; '#' starts a comment; words are separated by blanks; a word in
// double quotes may hold blanks ("" stands for one quote, backslashes are plain). Numbers
// are decimal or 0x-hexadecimal; class and parameter ids may also be given by their names
// (SRCCLASS_..., SRCPARAM_..., SRCPROP_...). See docs/phone-image-format.md for an example.
//
//   setting NAME VALUE
//   source KEY                 starts a source; the lines below up to the next `source` belong to it
//     parent KEY               its parent source (a SIM names its phone)
//     uid TYPE VALUE [HEX]     unique id: type byte, 32-bit value, more bytes
//     label TEXT | state N | platform N | status N
//     capability N [VALUE]
//     param ID TYPE VALUES...  before any class: a property of the source itself
//     class ID                 starts a class of the source
//       param ID TYPE VALUES...
//       stream N TYPE VALUES...
//     ussd REQUEST ANSWER
//     folder PATH
//     file PATH TYPE VALUES...
//     more TYPE VALUES...      appends bytes to the last stream or file
// Value types: u32 N | words N... | dwords N... | hex HEX... | text TEXT (UTF-8) |
// wtext TEXT (UTF-16LE, no terminator) | wstring TEXT (UTF-16LE with terminator).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

struct SDescribedClass {
  DWORD classId = 0;
  std::map<DWORD, std::vector<BYTE>> params;
  std::map<DWORD, std::vector<BYTE>> streams;
};

struct SDescribedFile {
  std::string path;  // device path, UTF-8
  bool folder = false;
  std::vector<BYTE> data;
};

struct SDescribedSource {
  std::string key;
  std::string parent;
  BYTE uidType = 1;
  DWORD uidValue = 0;
  std::vector<BYTE> uidData;
  std::string label;
  DWORD state = 0;
  DWORD platform = 0;
  DWORD status = 0;
  std::map<DWORD, DWORD> capabilities;
  std::map<DWORD, std::vector<BYTE>> params;  // the source's own properties
  std::vector<SDescribedClass> classes;
  std::vector<std::pair<std::string, std::string>> ussd;
  std::vector<SDescribedFile> files;
};

struct SImageDescription {
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<SDescribedSource> sources;
};

// 0 and the description, or ERROR_INVALID_DATA with *error as "NAME:LINE: what is wrong".
[[nodiscard]] DWORD ParseImageDescription(const std::string& text, const std::string& name,
                                          SImageDescription* description, std::string* error);
