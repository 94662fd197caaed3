/*
 * Parses the text form of a phone image, line by line, into an SImageDescription. SplitWords cuts
 * a line into words, the first word selects the directive, and ParseNumber and ParseValue turn the
 * rest into numbers and bytes. ParseImageDescription keeps three pointers (source, klass, last)
 * that say which object the following lines extend, so the order of lines carries meaning. Parents
 * are checked after the last line, which lets a source name one described further down. The
 * caller's description is assigned only on success.
 */
#include "suite/host/image/ImageDescription.h"

#include <sstream>

#include "platform/win/WinError.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorIds.h"

namespace {

struct SNamedId {
  const char* name;
  DWORD id;
};

// ParseNumber looks here for every number it reads, not just for class and parameter ids. The
// spelling must match exactly, including case.
constexpr SNamedId kNamedIds[] = {
    {"SRCCLASS_PHONEBOOKME", SRCCLASS_PHONEBOOKME},
    {"SRCCLASS_PHONEBOOKMEDIALED", SRCCLASS_PHONEBOOKMEDIALED},
    {"SRCCLASS_PHONEBOOKMERECVD", SRCCLASS_PHONEBOOKMERECVD},
    {"SRCCLASS_PHONEBOOKMEMISSED", SRCCLASS_PHONEBOOKMEMISSED},
    {"SRCCLASS_PHONEBOOKSIM", SRCCLASS_PHONEBOOKSIM},
    {"SRCCLASS_PHONEBOOKSIMDIALED", SRCCLASS_PHONEBOOKSIMDIALED},
    {"SRCCLASS_PHONEBOOKSIMFIX", SRCCLASS_PHONEBOOKSIMFIX},
    {"SRCCLASS_PHONEBOOKSIMOWN", SRCCLASS_PHONEBOOKSIMOWN},
    {"SRCCLASS_SMSOUTBOX", SRCCLASS_SMSOUTBOX},
    {"SRCCLASS_SENTITEMS", SRCCLASS_SENTITEMS},
    {"SRCCLASS_DELETEDITEMS", SRCCLASS_DELETEDITEMS},
    {"SRCCLASS_SMSCOMMAND", SRCCLASS_SMSCOMMAND},
    {"SRCCLASS_SMSSTORAGEME", SRCCLASS_SMSSTORAGEME},
    {"SRCCLASS_SMSSTORAGESIM", SRCCLASS_SMSSTORAGESIM},
    {"SRCCLASS_CALLLIST", SRCCLASS_CALLLIST},
    {"SRCCLASS_FSCONTROL", SRCCLASS_FSCONTROL},
    {"SRCCLASS_FSROOT", SRCCLASS_FSROOT},
    {"SRCCLASS_COMMANDS", SRCCLASS_COMMANDS},
    {"SRCCLASS_USSD", SRCCLASS_USSD},
    {"SRCCLASS_EVENTS", SRCCLASS_EVENTS},
    {"SRCCLASS_NOTES", SRCCLASS_NOTES},
    {"SRCPARAM_NAMELENGTH", SRCPARAM_NAMELENGTH},
    {"SRCPARAM_PBNFORMAT", SRCPARAM_PBNFORMAT},
    {"SRCPARAM_ITEMBASE", SRCPARAM_ITEMBASE},
    {"SRCPARAM_FAKEINDEXES", SRCPARAM_FAKEINDEXES},
    {"SRCPARAM_PBNFORMAT2", SRCPARAM_PBNFORMAT2},
    {"SRCPARAM_MERGEDSTREAMNAME", SRCPARAM_MERGEDSTREAMNAME},
    {"SRCPARAM_EMPTYITEMS", SRCPARAM_EMPTYITEMS},
    {"SRCPARAM_SAMELABELS", SRCPARAM_SAMELABELS},
    {"SRCPARAM_MESSAGELENGTH", SRCPARAM_MESSAGELENGTH},
    {"SRCPARAM_SPLITSMS", SRCPARAM_SPLITSMS},
    {"SRCPARAM_HANDSFREESTATUS", SRCPARAM_HANDSFREESTATUS},
    {"SRCPARAM_GROWABLE", SRCPARAM_GROWABLE},
    {"SRCPARAM_DISABLEDOPS", SRCPARAM_DISABLEDOPS},
    {"SRCPARAM_PERSTREAMFALLBACK", SRCPARAM_PERSTREAMFALLBACK},
    {"SRCPARAM_DEFAULTNUMBER", 0x01000009},
    {"SRCPARAM_PROTOCOLS", 0xFFFF04B0},
};

// Splits a line into words; quoted words keep blanks, "" inside quotes is one quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string* error) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    // A carriage return counts as a blank, so files with Windows line ends give the same words.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // A '#' starts a comment only where a word could begin: `a #b` gives the word a, while `a#b`
    // stays one word. Inside quotes it is an ordinary character.
    if (line[i] == '#') {
      break;
    }
    std::string word;
    // A quote is special only at the start of a word. After the closing quote a new word begins
    // even without a blank: `"ab"cd` gives ab and cd.
    if (line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *error = "a quoted text is not closed";
          return false;
        }
        if (line[i] == '"') {
          // The doubled quote must be tested before the closing one: `"say ""hi"""` becomes say
          // "hi", with the last quote closing the text.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word.push_back(line[i++]);
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        word.push_back(line[i++]);
      }
    }
    // An empty pair of quotes also arrives here and adds an empty word, which is how an empty text
    // can be given.
    words.push_back(word);
  }
  return true;
}

// The value of a digit in base 10 or 16, -1 for any other character.
int DigitValue(char c, unsigned base) {
  const int value = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
  // The letters a to f get their value first and are then measured against the base: 'a' is 10,
  // valid in base 16 and -1 in base 10.
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// A name, decimal digits, or 0x and hex digits, up to the limit. Nothing else is a number:
// strtoull would also take a sign, leading blanks and a word cut short by a zero byte, and
// would read a leading 0 as octal, each giving another value than the one written.
bool ParseNumber(const std::string& word, std::uint64_t limit, std::uint64_t* value) {
  for (const SNamedId& named : kNamedIds) {
    if (word == named.name) {
      *value = named.id;
      return true;
    }
  }
  // At least one digit must follow the prefix. A bare "0x" is therefore treated as decimal and
  // fails at the x.
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const unsigned base = hex ? 16 : 10;
  const std::size_t first = hex ? 2 : 0;
  // Only an empty word gets caught here, since a hexadecimal word has more than two characters.
  if (word.size() == first) {
    return false;
  }
  std::uint64_t parsed = 0;
  for (std::size_t i = first; i < word.size(); ++i) {
    const int digit = DigitValue(word[i], base);
    // Tests for overflow before multiplying. With limit 255, "256" reaches parsed 25 and digit 6;
    // (255 - 6) / 10 is 24, so 25 is too large. For "255" the bound is (255 - 5) / 10 = 25, which
    // passes. The first comparison with the limit keeps the subtraction from wrapping below zero.
    if (digit < 0 || static_cast<std::uint64_t>(digit) > limit || parsed > (limit - digit) / base) {
      return false;
    }
    parsed = parsed * base + static_cast<std::uint64_t>(digit);
  }
  *value = parsed;
  return true;
}

void PutLE(std::vector<BYTE>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    // The lowest byte goes first, whatever the byte order of the host: 0x1234 with two bytes is
    // appended as 34 12.
    out.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
}

// Turns "TYPE VALUES..." (words from `first`) into bytes.
bool ParseValue(const std::vector<std::string>& words, std::size_t first, std::vector<BYTE>& out,
                std::string* error) {
  if (first >= words.size()) {
    *error = "a value type is missing (u32, words, dwords, hex, text, wtext, wstring)";
    return false;
  }
  // The bytes are appended to `out`, not assigned, which is what lets `more` extend an earlier
  // value. After a failure `out` may already hold some of them; ParseImageDescription then gives
  // up its whole result.
  const std::string& type = words[first];
  // Shared by the three number types: `words 1 0x203` appends 01 00 03 02. A list without numbers
  // succeeds and appends nothing; only u32 insists on one.
  auto numbers = [&](int bytes, std::uint64_t limit) {
    for (std::size_t i = first + 1; i < words.size(); ++i) {
      std::uint64_t value = 0;
      if (!ParseNumber(words[i], limit, &value)) {
        *error = "\"" + words[i] + "\" is not a number that fits " + std::to_string(bytes * 8) + " bits";
        return false;
      }
      PutLE(out, value, bytes);
    }
    return true;
  };
  if (type == "u32") {
    if (words.size() != first + 2) {
      *error = "u32 takes one number";
      return false;
    }
    return numbers(4, 0xFFFFFFFFull);
  }
  if (type == "words") {
    return numbers(2, 0xFFFFull);
  }
  if (type == "dwords") {
    return numbers(4, 0xFFFFFFFFull);
  }
  if (type == "hex") {
    // The words are joined before they are cut into pairs, so blanks may stand anywhere: `hex 0 1
    // 2F` gives 01 2F.
    std::string digits;
    for (std::size_t i = first + 1; i < words.size(); ++i) {
      digits += words[i];
    }
    // The even length makes digits[i + 1] below a valid access for every pair.
    if (digits.size() % 2 != 0) {
      *error = "hex needs an even number of digits";
      return false;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int high = DigitValue(digits[i], 16);
      const int low = DigitValue(digits[i + 1], 16);
      if (high < 0 || low < 0) {
        *error = "\"" + digits.substr(i, 2) + "\" is not a hex byte";
        return false;
      }
      out.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return true;
  }
  if (type == "text" || type == "wtext" || type == "wstring") {
    if (words.size() != first + 2) {
      *error = type + " takes one text (quote it when it holds blanks)";
      return false;
    }
    // The bytes of the word are taken as they stand, with neither conversion nor terminator.
    if (type == "text") {
      out.insert(out.end(), words[first + 1].begin(), words[first + 1].end());
      return true;
    }
    std::u16string wide = ImageTextToWide(words[first + 1]);
    // For the text A, wtext gives 41 00 and wstring gives 41 00 00 00.
    if (type == "wstring") {
      wide.push_back(u'\0');
    }
    for (char16_t unit : wide) {
      PutLE(out, unit, 2);
    }
    return true;
  }
  *error = "unknown value type \"" + type + "\"";
  return false;
}

}  // namespace

DWORD ParseImageDescription(const std::string& text, const std::string& name, SImageDescription* description,
                            std::string* error) {
  SImageDescription parsed;
  std::istringstream input(text);
  std::string line;
  unsigned lineNumber = 0;
  // These pointers lead into containers of `parsed`. Adding to a vector may move its elements, so
  // each directive that adds a source, class, file or folder sets the affected pointers again or
  // clears them.
  SDescribedSource* source = nullptr;
  SDescribedClass* klass = nullptr;
  std::vector<BYTE>* last = nullptr;  // the bytes `more` appends to
  std::vector<std::string> words;
  std::string why;
  // Gives the error code back, so a faulty line can be left with `return fail(...)`. The text
  // reads like "phone.txt:12: source takes one name".
  auto fail = [&](const std::string& message) {
    *error = name + ":" + std::to_string(lineNumber) + ": " + message;
    return ERROR_INVALID_DATA;
  };
  // The index test turns a missing word into false, so callers may ask for a position without
  // checking the count first.
  auto number = [&](std::size_t index, std::uint64_t limit, std::uint64_t* value) {
    return index < words.size() && ParseNumber(words[index], limit, value);
  };

  // A text without any directive is valid and gives an empty description. Blank and comment lines
  // are skipped but still counted, so reported line numbers match the file.
  while (std::getline(input, line)) {
    ++lineNumber;
    if (!SplitWords(line, words, &why)) {
      return fail(why);
    }
    if (words.empty()) {
      continue;
    }
    const std::string& directive = words[0];
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    // Handled before the check for a source, so settings may stand anywhere. The current source,
    // class and `more` target stay as they are, and repeated names are all kept in order.
    if (directive == "setting") {
      if (words.size() != 3) {
        return fail("setting takes a name and a value");
      }
      parsed.settings.emplace_back(words[1], words[2]);
      continue;
    }
    if (directive == "source") {
      if (words.size() != 2) {
        return fail("source takes one name");
      }
      // The key has to be unique because parents are looked up by it.
      for (const SDescribedSource& other : parsed.sources) {
        if (other.key == words[1]) {
          return fail("source \"" + words[1] + "\" is described twice");
        }
      }
      parsed.sources.emplace_back();
      source = &parsed.sources.back();
      source->key = words[1];
      // The key serves as the label until a label line replaces it.
      source->label = words[1];
      klass = nullptr;
      last = nullptr;
      continue;
    }
    // This comes before the test for unknown directives, so a misspelt word ahead of the first
    // source is reported with this message.
    if (source == nullptr) {
      return fail("\"" + directive + "\" must follow a source line");
    }
    if (directive == "parent") {
      if (words.size() != 2) {
        return fail("parent takes one source name");
      }
      // Only noted here; whether such a source exists is decided after the loop.
      source->parent = words[1];
    } else if (directive == "uid") {
      if (words.size() < 3 || !number(1, 0xFF, &a) || !number(2, 0xFFFFFFFF, &b)) {
        return fail("uid takes a type (0-255), a 32-bit value and optional hex bytes");
      }
      source->uidType = static_cast<BYTE>(a);
      source->uidValue = static_cast<DWORD>(b);
      // ParseValue appends, so without clearing, a second uid line would add its bytes to those of
      // the first.
      source->uidData.clear();
      if (words.size() > 3) {
        // A leading "hex" makes the words look like a typed value, so ParseValue does the
        // decoding: `uid 1 0x10 AABB CC` gives type 1, value 16 and the bytes AA BB CC.
        std::vector<std::string> hexWords{"hex"};
        hexWords.insert(hexWords.end(), words.begin() + 3, words.end());
        if (!ParseValue(hexWords, 0, source->uidData, &why)) {
          return fail(why);
        }
      }
    } else if (directive == "label") {
      if (words.size() != 2) {
        return fail("label takes one text (quote it when it holds blanks)");
      }
      source->label = words[1];
    } else if (directive == "state" || directive == "platform" || directive == "status") {
      if (words.size() != 2 || !number(1, 0xFFFFFFFF, &a)) {
        return fail(directive + " takes one 32-bit number");
      }
      (directive == "state" ? source->state : directive == "platform" ? source->platform : source->status) =
          static_cast<DWORD>(a);
    } else if (directive == "capability") {
      if (words.size() < 2 || words.size() > 3 || !number(1, 0xFFFFFFFF, &a) ||
          (words.size() == 3 && !number(2, 0xFFFFFFFF, &b))) {
        return fail("capability takes a number and an optional value");
      }
      // Without a value the capability gets 1. A repeated line replaces the earlier value.
      source->capabilities[static_cast<DWORD>(a)] = words.size() == 3 ? static_cast<DWORD>(b) : 1;
    } else if (directive == "class") {
      if (words.size() != 2 || !number(1, 0xFFFFFFFF, &a)) {
        return fail("class takes one class id");
      }
      for (const SDescribedClass& other : source->classes) {
        // Compared as numbers, so a class given once by name and once by its id is still
        // recognised. Another source may have the same class.
        if (other.classId == a) {
          return fail("class " + words[1] + " is described twice");
        }
      }
      // The capability line must come before the class line. Only its presence counts here, not
      // its value.
      if (source->capabilities.count(ClassCapability(static_cast<DWORD>(a))) == 0) {
        return fail("class " + words[1] + " belongs to capability " + std::to_string(ClassCapability(static_cast<DWORD>(a))) +
                    ", which the source does not have");
      }
      source->classes.emplace_back();
      // Taken after emplace_back, which may have moved the earlier classes.
      klass = &source->classes.back();
      klass->classId = static_cast<DWORD>(a);
      last = nullptr;
    } else if (directive == "param") {
      if (!number(1, 0xFFFFFFFF, &a)) {
        return fail("param takes a parameter id, a value type and values");
      }
      std::vector<BYTE> value;
      if (!ParseValue(words, 2, value, &why)) {
        return fail(why);
      }
      // The position decides the owner: before the first class line of a source the parameter
      // belongs to the source, afterwards to the latest class. A repeated id replaces the earlier
      // value.
      auto& params = klass != nullptr ? klass->params : source->params;
      params[static_cast<DWORD>(a)] = std::move(value);
    } else if (directive == "stream") {
      if (klass == nullptr) {
        return fail("stream must follow a class line");
      }
      if (!number(1, 0xFFFF, &a)) {
        return fail("stream takes a number (0-65535), a value type and values");
      }
      std::vector<BYTE> value;
      if (!ParseValue(words, 2, value, &why)) {
        return fail(why);
      }
      klass->streams[static_cast<DWORD>(a)] = std::move(value);
      // Elements of a map stay in place when others are added, so this pointer survives further
      // stream lines. Numbers may leave gaps, and a repeated number replaces the earlier stream.
      last = &klass->streams[static_cast<DWORD>(a)];
    } else if (directive == "ussd") {
      if (words.size() != 3) {
        return fail("ussd takes a request and its answer");
      }
      source->ussd.emplace_back(words[1], words[2]);
    } else if (directive == "folder") {
      if (words.size() != 2) {
        return fail("folder takes one device path");
      }
      source->files.push_back(SDescribedFile{words[1], true, {}});
      // A folder has no bytes, so a `more` after it must not reach back to an earlier file.
      last = nullptr;
    } else if (directive == "file") {
      if (words.size() < 3) {
        return fail("file takes a device path, a value type and values");
      }
      SDescribedFile file{words[1], false, {}};
      if (!ParseValue(words, 2, file.data, &why)) {
        return fail(why);
      }
      source->files.push_back(std::move(file));
      // Must follow push_back, which may move the files and has just taken over the local one.
      last = &source->files.back().data;
    } else if (directive == "more") {
      if (last == nullptr) {
        return fail("more must follow a stream or file line");
      }
      // The target stays set, so several `more` lines can follow each other: `stream 1 hex 01`,
      // then `more hex 02` and `more hex 03`, gives 01 02 03.
      if (!ParseValue(words, 1, *last, &why)) {
        return fail(why);
      }
    } else {
      return fail("unknown directive \"" + directive + "\"");
    }
  }
  for (const SDescribedSource& described : parsed.sources) {
    if (described.parent.empty()) {
      continue;
    }
    bool known = false;
    for (const SDescribedSource& other : parsed.sources) {
      // Comparing addresses keeps a source from counting as its own parent. The message below
      // carries no line number because the line of the parent directive was not kept.
      known = known || (other.key == described.parent && &other != &described);
    }
    if (!known) {
      *error = name + ": source \"" + described.key + "\" names an unknown parent \"" + described.parent + "\"";
      return ERROR_INVALID_DATA;
    }
  }
  *description = std::move(parsed);
  return 0;
}
