/*
 * Collects the pieces of one entry and joins them in Finish. Part records are encoded into m_parts
 * as they are added, so their order is the order of the calls. The label and the name fields stay
 * as text until the end, so they can be set at any time and the last value wins. Each record is a
 * 16-bit type, a 16-bit length in bytes and the content.
 */
#include "suite/vormina/android/CPhonebookRecordWriter.h"

namespace {

constexpr WORD kDefaultMark = 0xFE04;
constexpr WORD kTextItemFormat = 2;  // wide text in a tagged item stream

void PutU16(std::vector<BYTE>& out, std::uint32_t value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

void PutU32(std::vector<BYTE>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

void PutUnits(std::vector<BYTE>& out, std::u16string_view text) {
  for (const char16_t unit : text) {
    PutU16(out, unit);
  }
}

}  // namespace

std::u16string_view CutText(std::u16string_view text, std::size_t units) {
  if (text.size() <= units) {
    return text;
  }
  std::size_t length = units;
  // A high surrogate in the last kept place would lose its partner, so it goes too: cutting three
  // units, "a" and one pair, to 2 leaves 1.
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  return text.substr(0, length);
}

void CPhonebookRecordWriter::SetLabel(std::u16string_view label) { m_label = CutText(label, kMaxLabelUnits); }

void CPhonebookRecordWriter::SetNameField(WORD type, std::u16string_view text) {
  if (text.empty()) {
    m_names.erase(type);
    return;
  }
  m_names[type] = std::u16string(CutText(text, kMaxTextUnits));
}

void CPhonebookRecordWriter::AddText(WORD type, std::u16string_view text) {
  if (text.empty()) {
    return;
  }
  text = CutText(text, kMaxTextUnits);
  PutU16(m_parts, type);
  PutU16(m_parts, static_cast<std::uint32_t>(2 * text.size()));
  PutUnits(m_parts, text);
  m_hasParts = true;
}

void CPhonebookRecordWriter::AddNumber(WORD type, std::u16string_view number, BYTE numberType, bool defaultMark) {
  // The number type takes one byte of the record: 1 + 2 * 32766 = 65533 still fits the 16-bit
  // length, which one more unit would not leave intact.
  number = CutText(number, kMaxTextUnits - 1);
  if (defaultMark) {
    PutU16(m_parts, kDefaultMark);
    PutU16(m_parts, 0);
  }
  PutU16(m_parts, type);
  PutU16(m_parts, static_cast<std::uint32_t>(1 + 2 * number.size()));
  m_parts.push_back(numberType);
  PutUnits(m_parts, number);
  m_hasParts = true;
}

void CPhonebookRecordWriter::AddFileTime(WORD type, std::uint64_t fileTime) {
  PutU16(m_parts, type);
  PutU16(m_parts, 8);
  PutU32(m_parts, static_cast<std::uint32_t>(fileTime));
  PutU32(m_parts, static_cast<std::uint32_t>(fileTime >> 32));
  m_hasParts = true;
}

void CPhonebookRecordWriter::AddAddress(WORD type, const std::map<WORD, std::u16string>& fields) {
  std::vector<BYTE> items;
  for (const auto& [fieldType, text] : fields) {
    if (text.empty()) {
      continue;
    }
    const std::u16string_view cut = CutText(text, kMaxTextUnits);
    // The 8 bytes are the item's own header: format, field type and a 32-bit length. A field that
    // does not fit is skipped, and a shorter one after it may still go in.
    if (items.size() + 8 + 2 * cut.size() > 0xFFFF) {
      continue;
    }
    PutU16(items, kTextItemFormat);
    // Only the low byte of the field type is written: 0x020F becomes 0x0F.
    PutU16(items, fieldType & 0xFF);
    PutU32(items, static_cast<std::uint32_t>(2 * cut.size()));
    PutUnits(items, cut);
  }
  if (items.empty()) {
    return;
  }
  PutU16(m_parts, type);
  PutU16(m_parts, static_cast<std::uint32_t>(items.size()));
  m_parts.insert(m_parts.end(), items.begin(), items.end());
  m_hasParts = true;
}

std::vector<BYTE> CPhonebookRecordWriter::Finish() const {
  std::vector<BYTE> stream;
  PutU32(stream, m_index);
  if (m_label.empty() && m_names.empty() && !m_hasParts) {
    return stream;
  }
  std::size_t size = 8 + 2 * m_label.size() + m_parts.size();
  for (const auto& [type, text] : m_names) {
    size += 4 + 2 * text.size();
  }
  stream.reserve(size);
  // The label's length counts UTF-16 units, unlike the record lengths, which count bytes.
  PutU32(stream, static_cast<std::uint32_t>(m_label.size()));
  PutUnits(stream, m_label);
  stream.insert(stream.end(), m_parts.begin(), m_parts.end());
  // The map yields the names in ascending type order, whatever the order of the calls.
  for (const auto& [type, text] : m_names) {
    PutU16(stream, type);
    PutU16(stream, static_cast<std::uint32_t>(2 * text.size()));
    PutUnits(stream, text);
  }
  return stream;
}
