// Writes one phonebook entry in the device stream format of phonebook classes: the index, the
// label, the part records and the name fields after them, little-endian, texts in UTF-16LE.
//
// The device-access library cannot use the module's own item encoder (the module builds on
// the library, not the other way round), so a provider that turns a device's records into
// entries writes them here. Without default marks the bytes are the ones the module's encoder
// writes for the same entry, which the tests check with the module's decoder and encoder.
//
// Every record's length is 16 bits and a label holds at most 10240 units, so texts are cut
// to what their record can hold (never inside a surrogate pair); an address whose fields do
// not all fit keeps the ones that do, in type order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

class CPhonebookRecordWriter {
public:
  explicit CPhonebookRecordWriter(DWORD index) : m_index(index) {}

  void SetLabel(std::u16string_view label);
  // One of the five name types (first, last, middle, prefix, suffix); an empty text clears it.
  void SetNameField(WORD type, std::u16string_view text);
  // A text part; empty texts are left out.
  void AddText(WORD type, std::u16string_view text);
  // A number part with its number type (0x91 international, 0x81 other). With defaultMark the
  // record is preceded by the mark a phone gives its default number.
  void AddNumber(WORD type, std::u16string_view number, BYTE numberType, bool defaultMark);
  // A file-time part (a date as a Windows FILETIME).
  void AddFileTime(WORD type, std::uint64_t fileTime);
  // An address part of text fields keyed by their text type (street 0x020F, city 0x020B, ...);
  // empty fields are left out, and an address without any is not written.
  void AddAddress(WORD type, const std::map<WORD, std::u16string>& fields);

  // The stream: the index alone for an entry without label, names or parts.
  std::vector<BYTE> Finish() const;

  static constexpr std::size_t kMaxLabelUnits = 10240;
  static constexpr std::size_t kMaxTextUnits = 32767;  // (65535 bytes) / 2

private:
  std::vector<BYTE> m_parts;
  std::u16string m_label;
  std::map<WORD, std::u16string> m_names;
  DWORD m_index;
  bool m_hasParts = false;
};

// Cuts a text to at most `units` UTF-16 units without splitting a surrogate pair.
std::u16string_view CutText(std::u16string_view text, std::size_t units);
