/*
 * Turns the text of a sample phonebook into a list of entries, stopping at the first faulty line.
 * ParseSampleBook cuts the text into lines, SplitWords cuts a line into words, and CParser picks a
 * handler by the first word. A contact or empty line appends an entry; a field line goes to the
 * entry appended last, so the order of lines decides what belongs together. The parser writes into
 * the caller's entry list and error string through references, and a field is appended only once
 * its whole line has been accepted.
 */
#include "src/phonebook/tools/SampleBook.h"

#include <charconv>

#include "platform/win/FileTime.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

struct SKeyword {
  std::string_view word;
  WORD type;
};

constexpr SKeyword kNameKeywords[] = {
    {"first", PBN_TYPE_FIRST_NAME},   {"last", PBN_TYPE_LAST_NAME},     {"middle", PBN_TYPE_MIDDLE_NAME},
    {"prefix", PBN_TYPE_NAME_PREFIX}, {"suffix", PBN_TYPE_NAME_SUFFIX},
};
constexpr SKeyword kNumberKeywords[] = {
    {"number", PBN_TYPE_NUMBER}, {"home", PBN_TYPE_HOME}, {"mobile", PBN_TYPE_MOBILE},
    {"fax", PBN_TYPE_FAX},       {"work", PBN_TYPE_WORK},
};
constexpr SKeyword kTextKeywords[] = {
    {"email", PBN_TYPE_EMAIL}, {"url", PBN_TYPE_URL},         {"company", PBN_TYPE_COMPANY},
    {"note", PBN_TYPE_NOTE},   {"nickname", PBN_TYPE_NICKNAME},
};
// Kept apart from the number table because the same word means different things by position:
// "home" at the start of a line is a phone number, "home" right after "address" is a kind of
// address.
constexpr SKeyword kAddressKinds[] = {
    {"home", PBN_TYPE_HOME_ADDRESS},
    {"work", PBN_TYPE_WORK_ADDRESS},
};
constexpr SKeyword kAddressFields[] = {
    {"street", PBN_TYPE_STREET}, {"extended", PBN_TYPE_ADDREXT}, {"pobox", PBN_TYPE_POBOX},
    {"city", PBN_TYPE_CITY},     {"state", PBN_TYPE_STATE},      {"zip", PBN_TYPE_ZIP},
    {"country", PBN_TYPE_COUNTRY},
};

// The comparison is exact, so "Home" is not found. The result points into a table that lives as
// long as the program; nullptr means "not in this table", which lets CParser::Line try one table
// after another.
template <std::size_t N>
const SKeyword* FindKeyword(const SKeyword (&table)[N], std::string_view word) {
  for (const SKeyword& keyword : table) {
    if (keyword.word == word) {
      return &keyword;
    }
  }
  return nullptr;
}

// Splits one line into words. False with *problem set for an unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& problem) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // '\r' counts as a blank, so the line end of a CRLF file does not stick to the last word.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      break;
    }
    std::string word;
    // A quote opens a quoted word only where a word starts; in ab"c it is a plain character. For
    // example "a ""b""" yields the word a "b", and "" on its own yields an empty word, which is
    // still pushed and counts as a word.
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          // Inside quotes "" is one quote; a single quote ends the word.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        word += line[i++];
      }
      // The caller passes one line at a time, so a quoted word cannot run on into the next line.
      if (!closed) {
        problem = "a quoted word is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return true;
}

// Accepts a word only when it is a number from end to end: from_chars takes no sign or leading
// blank for an unsigned type and reports a value too large for a DWORD as an error. *value may be
// changed even on false; "12x" leaves 12 in it.
bool ParseUnsigned(std::string_view word, unsigned base, DWORD* value) {
  if (word.empty()) {
    return false;
  }
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value, base);
  return ec == std::errc() && end == word.data() + word.size();
}

// The exact length makes leading zeros compulsory: with two digits "05" passes and "5" is refused.
// Callers ask for at most four digits, so the largest value, 9999, fits a WORD.
bool ParseDecimalField(std::string_view text, std::size_t digits, WORD* value) {
  if (text.size() != digits) {
    return false;
  }
  DWORD parsed = 0;
  if (!ParseUnsigned(text, 10, &parsed)) {
    return false;
  }
  *value = static_cast<WORD>(parsed);
  return true;
}

// "YYYY-MM-DD", or "--MM-DD" for a day without a year (the vCard form).
bool ParseBirthday(std::string_view word, ULONGLONG* fileTime) {
  SYSTEMTIME date{};
  std::string_view monthDay;
  // Both accepted lengths leave five characters for month and day (7 - 2 and 10 - 5), which keeps
  // monthDay[2] and the substr calls below in range.
  if (word.size() == 7 && word.substr(0, 2) == "--") {
    date.wYear = kSampleNoYear;
    monthDay = word.substr(2);
  } else if (word.size() == 10 && word[4] == '-') {
    // A written year must lie after kSampleNoYear, so 1601-05-04 is refused and cannot be mistaken
    // for a day without a year.
    if (!ParseDecimalField(word.substr(0, 4), 4, &date.wYear) || date.wYear <= kSampleNoYear) {
      return false;
    }
    monthDay = word.substr(5);
  } else {
    return false;
  }
  if (monthDay[2] != '-' || !ParseDecimalField(monthDay.substr(0, 2), 2, &date.wMonth) ||
      !ParseDecimalField(monthDay.substr(3, 2), 2, &date.wDay)) {
    return false;
  }
  date.wHour = kSampleBirthdayHourUtc;
  FILETIME converted{};
  // The conversion fails for a day the calendar does not have, such as 2023-02-30, so month and
  // day get no range check of their own.
  if (!SystemTimeToFileTime(&date, &converted)) {
    return false;
  }
  *fileTime = FileTimeToU64(converted);
  return true;
}

// 0xRRGGBB ("#RRGGBB" would start a comment).
bool ParseColour(std::string_view word, DWORD* colour) {
  // The fixed length leaves exactly six hexadecimal digits, so the value stays within 0xFFFFFF and
  // a short form such as 0xFFF is refused.
  if (word.size() != 8 || (word.substr(0, 2) != "0x" && word.substr(0, 2) != "0X")) {
    return false;
  }
  return ParseUnsigned(word.substr(2), 16, colour);
}

// Handles one split line per call. The current entry is simply the last element of m_entries, and
// the only state of its own is the line number used in messages. The name, the list and the error
// string are held by reference and must outlive the parser.
class CParser {
public:
  CParser(const std::string& name, std::vector<SSampleEntry>& entries, std::string& error)
      : m_name(name), m_entries(entries), m_error(error) {}

  // Needs at least one word, since words[0] is read at once. The field is built in a local and
  // moved into the entry at the very end, so a refused field line leaves the entries as they were.
  bool Line(int line, const std::vector<std::string>& words) {
    m_line = line;
    const std::string& keyword = words[0];
    if (keyword == "contact") {
      return Contact(words);
    }
    if (keyword == "empty") {
      if (words.size() != 1) {
        return Fail("empty takes no words");
      }
      SSampleEntry entry;
      entry.line = line;
      entry.empty = true;
      m_entries.push_back(std::move(entry));
      return true;
    }
    // This check and the next give the handlers below their precondition: m_entries.back() exists
    // and is an entry that may hold fields.
    if (m_entries.empty()) {
      return Fail("\"" + keyword + "\" before the first contact");
    }
    if (m_entries.back().empty) {
      return Fail("an empty position holds no \"" + keyword + "\"");
    }
    SSampleField field;
    field.line = line;
    if (const SKeyword* name = FindKeyword(kNameKeywords, keyword)) {
      field.type = name->type;
      if (!OneText(words, field.text)) {
        return false;
      }
      // The new field is not in the list yet, so it cannot match itself. Name fields are limited
      // to one of a type per entry; numbers and texts may repeat.
      for (const SSampleField& other : m_entries.back().fields) {
        if (other.type == field.type) {
          return Fail("the entry has a " + keyword + " name already");
        }
      }
    } else if (const SKeyword* number = FindKeyword(kNumberKeywords, keyword)) {
      if (!Number(words, number->type, field)) {
        return false;
      }
    } else if (const SKeyword* text = FindKeyword(kTextKeywords, keyword)) {
      field.type = text->type;
      if (!OneText(words, field.text)) {
        return false;
      }
    } else if (keyword == "address") {
      if (!Address(words, field)) {
        return false;
      }
    } else if (keyword == "birthday") {
      field.type = PBN_TYPE_BIRTHDATE;
      if (words.size() != 2 || !ParseBirthday(words[1], &field.fileTime)) {
        return Fail("birthday takes one date, YYYY-MM-DD or --MM-DD");
      }
    } else if (keyword == "group") {
      field.type = PBN_TYPE_HINT_GROUP;
      if (!OneText(words, field.text)) {
        return false;
      }
    } else if (keyword == "picture") {
      if (!Picture(words, field)) {
        return false;
      }
    } else {
      return Fail("unknown field \"" + keyword + "\"");
    }
    m_entries.back().fields.push_back(std::move(field));
    return true;
  }

  // Returns false so that a handler can set the message and refuse the line in one statement. It
  // relies on m_line, which Line sets before anything can fail.
  bool Fail(const std::string& what) {
    m_error = m_name + ":" + std::to_string(m_line) + ": " + what;
    return false;
  }

private:
  bool Text(const std::string& word, std::u16string& text) {
    if (!FromUtf8Strict(word, text)) {
      return Fail("\"" + word + "\" is not UTF-8");
    }
    // The phone ends a text at its first 0, so the entry would come back shorter than written.
    if (text.find(u'\0') != std::u16string::npos) {
      return Fail("a text holds a 0 character, where a phone ends the text");
    }
    return true;
  }

  bool OneText(const std::vector<std::string>& words, std::u16string& text) {
    if (words.size() != 2) {
      return Fail(words[0] + " takes one text (quote it when it has blanks)");
    }
    if (words[1].empty()) {
      return Fail(words[0] + " needs a text that is not empty");
    }
    return Text(words[1], text);
  }

  // Goes straight to Text instead of OneText because an empty label is allowed here, though it
  // must be written as "" to keep the count at two words.
  bool Contact(const std::vector<std::string>& words) {
    if (words.size() != 2) {
      return Fail("contact takes one label (quote it when it has blanks; \"\" for none)");
    }
    SSampleEntry entry;
    entry.line = m_line;
    if (!Text(words[1], entry.label)) {
      return false;
    }
    m_entries.push_back(std::move(entry));
    return true;
  }

  bool Number(const std::vector<std::string>& words, WORD type, SSampleField& field) {
    field.type = type;
    if (words.size() == 3 && words[2] == "default") {
      field.isDefault = true;
    } else if (words.size() != 2) {
      return Fail(words[0] + " takes one number and an optional \"default\"");
    }
    if (!Text(words[1], field.text)) {
      return false;
    }
    if (field.text.find_first_of(u"0123456789") == std::u16string::npos) {
      return Fail("\"" + words[1] + "\" holds no digit");
    }
    // An entry has at most one default number, whatever the number types: "mobile 123 default"
    // followed by "work 456 default" is refused, naming the line of the first.
    if (field.isDefault) {
      for (const SSampleField& other : m_entries.back().fields) {
        if (other.isDefault) {
          return Fail("the entry has a default number already (line " + std::to_string(other.line) + ")");
        }
      }
    }
    return true;
  }

  // The kind is optional and shifts where the pairs begin. In address home city "Brno" zip "60200"
  // the kind moves next to 2, leaving four words, or two pairs. With no kind the type stays
  // PBN_TYPE_ADDRESS. An address without pairs, or with a field lacking its text, is refused.
  bool Address(const std::vector<std::string>& words, SSampleField& field) {
    std::size_t next = 1;
    field.type = PBN_TYPE_ADDRESS;
    if (next < words.size()) {
      if (const SKeyword* kind = FindKeyword(kAddressKinds, words[next])) {
        field.type = kind->type;
        ++next;
      }
    }
    if (next >= words.size() || (words.size() - next) % 2 != 0) {
      return Fail("address takes pairs of field and text, e.g. city \"Brno\"");
    }
    for (; next < words.size(); next += 2) {
      const SKeyword* addressField = FindKeyword(kAddressFields, words[next]);
      if (addressField == nullptr) {
        return Fail("unknown address field \"" + words[next] + "\"");
      }
      for (const auto& [type, text] : field.address) {
        if (type == addressField->type) {
          return Fail("the address has a " + words[next] + " already");
        }
      }
      std::u16string text;
      if (words[next + 1].empty()) {
        return Fail("the " + words[next] + " of an address is not empty");
      }
      if (!Text(words[next + 1], text)) {
        return false;
      }
      field.address.emplace_back(addressField->type, std::move(text));
    }
    return true;
  }

  bool Picture(const std::vector<std::string>& words, SSampleField& field) {
    field.type = PBN_TYPE_ITEMPICTURE;
    if (words.size() != 5) {
      return Fail("picture takes a file name, a size and two colours");
    }
    if (!Text(words[1], field.avatar.fileName)) {
      return false;
    }
    DWORD size = 0;
    // Large enough to show a face, small enough to stay a phone's contact picture.
    if (!ParseUnsigned(words[2], 10, &size) || size < 8 || size > 256) {
      return Fail("a picture's size is 8 to 256 pixels");
    }
    field.avatar.size = size;
    if (!ParseColour(words[3], &field.avatar.foreground) || !ParseColour(words[4], &field.avatar.background)) {
      return Fail("colours are written 0xRRGGBB");
    }
    return true;
  }

  const std::string& m_name;
  std::vector<SSampleEntry>& m_entries;
  std::string& m_error;
  int m_line = 0;
};

}  // namespace

DWORD ParseSampleBook(std::string_view text, const std::string& name, std::vector<SSampleEntry>* entries,
                      std::string* error) {
  entries->clear();
  error->clear();
  CParser parser(name, *entries, *error);
  std::vector<std::string> words;
  std::string problem;
  int line = 0;
  std::size_t start = 0;
  // "<=" lets an empty last line be visited too, which is harmless because it has no words. When
  // no '\n' is left, end is text.size() and start becomes one more, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    ++line;
    // SplitWords knows neither file nor line, so its message gets the prefix here; CParser has
    // already written a complete message into *error when Line fails.
    if (!SplitWords(text.substr(start, end - start), words, problem)) {
      *error = name + ":" + std::to_string(line) + ": " + problem;
      return ERROR_INVALID_DATA;
    }
    if (!words.empty() && !parser.Line(line, words)) {
      return ERROR_INVALID_DATA;
    }
    start = end + 1;
  }
  return 0;
}
