/*
 * Turns the data rows read from a phone into phonebook entries, one for each raw contact.
 * BuildContactEntries sorts the rows and groups them by contact, and BuildEntry maps each row by
 * its MIME type to records of a CPhonebookRecordWriter, whose bytes become the entry. Rows of
 * other MIME types are ignored. Numbers and dates pass through DialableNumber and ParseContactDate
 * first, and what holds no digit or no valid date is left out. ContactFormatDescription states the
 * same part types and text limits that the entries are built with, so the two must change
 * together.
 */
#include "suite/vormina/android/ContactItems.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "suite/support/EventLog.h"
#include "suite/support/UnicodeText.h"
#include "suite/vormina/android/CPhonebookRecordWriter.h"

namespace {

// Part types of the phonebook vocabulary used here.
constexpr WORD kNumber = 0x0101, kHome = 0x0102, kMobile = 0x0103, kFax = 0x0104, kWork = 0x0105,
               kPager = 0x0106, kHomeFax = 0x0115, kWorkMobile = 0x011E, kWorkFax = 0x011F, kWorkPager = 0x0120,
               kPrefNumber = 0x0128, kCarNumber = 0x0132, kAssistantNumber = 0x013E;
constexpr WORD kFirstName = 0x0201, kLastName = 0x0202, kJobTitle = 0x0203, kCompany = 0x0205, kUnit = 0x0206,
               kEmail = 0x0207, kUrl = 0x0208, kNote = 0x0209, kCity = 0x020B, kState = 0x020C, kZip = 0x020D,
               kCountry = 0x020E, kStreet = 0x020F, kPoBox = 0x0212, kAddrExt = 0x0213, kMiddleName = 0x0214,
               kNamePrefix = 0x0215, kNameSuffix = 0x0216, kNickname = 0x0217, kHomeEmail = 0x0218,
               kHomeUrl = 0x0219, kWorkEmail = 0x021A, kWorkUrl = 0x021B;
constexpr WORD kBirthdate = 0x0401, kAnniversary = 0x0402;
constexpr WORD kAddress = 0x0501, kHomeAddress = 0x0502, kWorkAddress = 0x0503;

// Character limits of the class's sections; the entries are cut to them here, so applying the
// class's parameters never cuts again.
constexpr WORD kNameLimit = 1024;
constexpr WORD kNumberLimit = 256;
constexpr WORD kAddressLimit = 2048;  // e-mail and web addresses
constexpr WORD kOrganisationLimit = 1024;
constexpr WORD kNoteLimit = static_cast<WORD>(CPhonebookRecordWriter::kMaxTextUnits);
constexpr WORD kFieldLimit = 4096;  // fields of a postal address

constexpr std::string_view kName = "vnd.android.cursor.item/name";
constexpr std::string_view kPhone = "vnd.android.cursor.item/phone_v2";
constexpr std::string_view kEmailRow = "vnd.android.cursor.item/email_v2";
constexpr std::string_view kPostal = "vnd.android.cursor.item/postal-address_v2";
constexpr std::string_view kNoteRow = "vnd.android.cursor.item/note";
constexpr std::string_view kOrganization = "vnd.android.cursor.item/organization";
constexpr std::string_view kEvent = "vnd.android.cursor.item/contact_event";
constexpr std::string_view kNicknameRow = "vnd.android.cursor.item/nickname";
constexpr std::string_view kWebsite = "vnd.android.cursor.item/website";

// A missing column and an empty one both give an empty text, which the writer leaves out. The
// limit counts UTF-16 units after the conversion, not UTF-8 bytes.
std::u16string Wide(const std::optional<std::string>& text, WORD limit) {
  std::u16string wide;
  if (text) {
    vor::text::AppendUtf8AsUtf16(wide, text->data(), text->size());
  }
  if (wide.size() > limit) {
    wide.resize(CutText(wide, limit).size());
  }
  return wide;
}

// The type stands as decimal text in the second data column. A missing or unreadable value gives
// -1, which no case of the type switches matches, so such a row gets the general type of its kind.
int TypeOf(const SContactDataRow& row) {
  int type = -1;
  if (const std::optional<std::string>& value = row.data[1]) {
    const char* end = value->data() + value->size();
    if (std::from_chars(value->data(), end, type).ec != std::errc()) {
      type = -1;
    }
  }
  return type;
}

WORD PhoneType(int androidType) {
  switch (androidType) {
    case 1: return kHome;
    case 2: return kMobile;
    case 3: return kWork;
    case 4: return kWorkFax;
    case 5: return kHomeFax;
    case 6: return kPager;
    case 9: return kCarNumber;
    case 10: return kWork;        // company main
    case 12: return kPrefNumber;  // main
    case 13: return kFax;         // other fax
    case 17: return kWorkMobile;
    case 18: return kWorkPager;
    case 19: return kAssistantNumber;
    default: return kNumber;      // custom, other, callback, ISDN, radio, telex, TTY, MMS
  }
}

WORD EmailType(int androidType) {
  switch (androidType) {
    case 1: return kHomeEmail;
    case 2: return kWorkEmail;
    default: return kEmail;
  }
}

WORD WebsiteType(int androidType) {
  switch (androidType) {
    case 4: return kHomeUrl;
    case 5: return kWorkUrl;
    default: return kUrl;
  }
}

WORD AddressType(int androidType) {
  switch (androidType) {
    case 1: return kHomeAddress;
    case 2: return kWorkAddress;
    default: return kAddress;
  }
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Counting the year from March puts the leap day at its end, so January and February belong to
  // the year before. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080;
  // 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool ParseDigits(std::string_view text, int* value) {
  if (text.empty()) {
    return false;
  }
  // from_chars alone would accept a minus sign and stop quietly at the first other character, so
  // "1x" would pass as 1.
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return std::from_chars(text.data(), text.data() + text.size(), *value).ec == std::errc();
}

// The pointers refer to rows owned by the caller of BuildContactEntries, so a builder must not
// outlive them.
struct SEntryBuilder {
  std::int64_t rawContactId = 0;
  const SContactDataRow* name = nullptr;
  std::vector<const SContactDataRow*> rows;  // in id order
};

// Writes the name fields, then one record or more for each usable row in id order. On the way it
// remembers the first non-empty nickname, company, e-mail address and number, in case the contact
// has no display name to serve as the label.
std::vector<BYTE> BuildEntry(const SEntryBuilder& builder) {
  CPhonebookRecordWriter writer(static_cast<DWORD>(builder.rawContactId));
  std::u16string label;
  std::u16string fallbackNickname;
  std::u16string fallbackCompany;
  std::u16string fallbackEmail;
  std::u16string fallbackNumber;
  if (const SContactDataRow* name = builder.name) {
    label = Wide(name->data[0], CPhonebookRecordWriter::kMaxLabelUnits);
    writer.SetNameField(kFirstName, Wide(name->data[1], kNameLimit));
    writer.SetNameField(kLastName, Wide(name->data[2], kNameLimit));
    writer.SetNameField(kNamePrefix, Wide(name->data[3], kNameLimit));
    writer.SetNameField(kMiddleName, Wide(name->data[4], kNameLimit));
    writer.SetNameField(kNameSuffix, Wide(name->data[5], kNameLimit));
  }
  bool defaultGiven = false;
  // A number the phone marks as the contact's default (super primary, else primary) gets the
  // mark; only one does.
  const SContactDataRow* defaultRow = nullptr;
  // The choice needs a pass of its own, because a super primary row may come after a primary one.
  // With rows primary, primary, super primary, the first is taken and then replaced by the third;
  // among equals the first stays.
  for (const SContactDataRow* row : builder.rows) {
    if (row->mimetype == kPhone && (row->isSuperPrimary || (row->isPrimary && defaultRow == nullptr))) {
      if (defaultRow == nullptr || (row->isSuperPrimary && !defaultRow->isSuperPrimary)) {
        defaultRow = row;
      }
    }
  }
  for (const SContactDataRow* row : builder.rows) {
    const std::string_view mimetype = row->mimetype;
    if (mimetype == kPhone) {
      const std::u16string number = DialableNumber(Wide(row->data[0], kNumberLimit));
      // A text such as "+" or "*#" is not empty but cannot be called, so the row is skipped and
      // does not become the fallback label either. Past this test the number has at least one
      // character, which number.front() below relies on.
      if (number.find_first_of(u"0123456789") == std::u16string::npos) {
        continue;
      }
      const bool isDefault = row == defaultRow && !defaultGiven;
      defaultGiven = defaultGiven || isDefault;
      writer.AddNumber(PhoneType(TypeOf(*row)), number, number.front() == u'+' ? 0x91 : 0x81, isDefault);
      if (fallbackNumber.empty()) {
        fallbackNumber = number;
      }
    } else if (mimetype == kEmailRow) {
      const std::u16string address = Wide(row->data[0], kAddressLimit);
      writer.AddText(EmailType(TypeOf(*row)), address);
      if (fallbackEmail.empty()) {
        fallbackEmail = address;
      }
    } else if (mimetype == kWebsite) {
      writer.AddText(WebsiteType(TypeOf(*row)), Wide(row->data[0], kAddressLimit));
    } else if (mimetype == kNicknameRow) {
      const std::u16string nickname = Wide(row->data[0], kNameLimit);
      writer.AddText(kNickname, nickname);
      if (fallbackNickname.empty()) {
        fallbackNickname = nickname;
      }
    } else if (mimetype == kNoteRow) {
      writer.AddText(kNote, Wide(row->data[0], kNoteLimit));
    } else if (mimetype == kOrganization) {
      const std::u16string company = Wide(row->data[0], kOrganisationLimit);
      writer.AddText(kCompany, company);
      writer.AddText(kJobTitle, Wide(row->data[3], kOrganisationLimit));
      writer.AddText(kUnit, Wide(row->data[4], kOrganisationLimit));
      if (fallbackCompany.empty()) {
        fallbackCompany = company;
      }
    } else if (mimetype == kPostal) {
      // With at most 4096 units in each of seven fields, the address takes at most 7 * (8 + 8192)
      // = 57400 bytes, so the writer never has to drop a field for lack of room.
      std::map<WORD, std::u16string> fields = {
          {kStreet, Wide(row->data[3], kFieldLimit)}, {kPoBox, Wide(row->data[4], kFieldLimit)},  {kAddrExt, Wide(row->data[5], kFieldLimit)},
          {kCity, Wide(row->data[6], kFieldLimit)},   {kState, Wide(row->data[7], kFieldLimit)},  {kZip, Wide(row->data[8], kFieldLimit)},
          {kCountry, Wide(row->data[9], kFieldLimit)},
      };
      const bool structured = std::any_of(fields.begin(), fields.end(), [](const auto& f) { return !f.second.empty(); });
      // A row with only the formatted address still gives a usable record: the whole text goes
      // into the street field.
      if (!structured) {
        fields[kStreet] = Wide(row->data[0], kFieldLimit);
      }
      writer.AddAddress(AddressType(TypeOf(*row)), fields);
    } else if (mimetype == kEvent) {
      const int type = TypeOf(*row);
      std::uint64_t fileTime = 0;
      // Type 3 is a birthday and type 1 an anniversary; other events are dropped without a log
      // line. The test for a value comes before the dereference of data[0].
      if ((type == 3 || type == 1) && row->data[0] && ParseContactDate(*row->data[0], &fileTime)) {
        writer.AddFileTime(type == 3 ? kBirthdate : kAnniversary, fileTime);
      } else if (type == 3 || type == 1) {
        basLogEvent(6, "Date of contact data row %lld is not a date; left out", static_cast<long long>(row->id));
      }
    }
  }
  // The fallbacks are tried in a fixed order: nickname, company, e-mail address, number. If all
  // are empty, the label stays empty.
  if (label.empty()) {
    for (const std::u16string* fallback : {&fallbackNickname, &fallbackCompany, &fallbackEmail, &fallbackNumber}) {
      if (!fallback->empty()) {
        label = *fallback;
        break;
      }
    }
  }
  writer.SetLabel(label);
  return writer.Finish();
}

void PutWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

}  // namespace

// Keeps digits, "+", "*" and "#", folds the pause signs to "p" and the wait signs to "w", and
// drops the rest. "+49 (170) 12,3" becomes "+4917012p3". The result is never longer than the
// input, so a number cut to its limit before the call still keeps it.
std::u16string DialableNumber(std::u16string_view number) {
  std::u16string dialable;
  dialable.reserve(number.size());
  for (const char16_t c : number) {
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') {
      dialable.push_back(c);
    } else if (c == u',' || c == u'p' || c == u'P') {
      dialable.push_back(u'p');
    } else if (c == u';' || c == u'w' || c == u'W') {
      dialable.push_back(u'w');
    }
  }
  return dialable;
}

// Accepts "YYYY-MM-DD" and, for a date without a year, "--MM-DD", which is placed in 1601. Text
// after the date is ignored, so "1985-04-12T00:00:00Z" is read as 1985-04-12. On false, *fileTime
// is left untouched.
bool ParseContactDate(std::string_view text, std::uint64_t* fileTime) {
  int year = 1601;
  int month = 0;
  int day = 0;
  if (text.size() >= 7 && text.substr(0, 2) == "--" && text[4] == '-') {
    if (!ParseDigits(text.substr(2, 2), &month) || !ParseDigits(text.substr(5, 2), &day)) {
      return false;
    }
  } else if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    if (!ParseDigits(text.substr(0, 4), &year) || !ParseDigits(text.substr(5, 2), &month) ||
        !ParseDigits(text.substr(8, 2), &day)) {
      return false;
    }
  } else {
    return false;
  }
  // A FILETIME counts from 1601-01-01, so an earlier year would give a negative value, which the
  // unsigned result cannot hold. The month check also has to precede the use of month as an index
  // into kDays.
  if (year < 1601 || month < 1 || month > 12 || day < 1) {
    return false;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table allows 29 days in February, and the second test takes the last one back in common
  // years: 2000-02-29 passes, 1900-02-29 does not.
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) {
    return false;
  }
  constexpr std::int64_t kDaysFrom1601To1970 = 134774;
  // The result is noon of that day in units of 100 ns, so a shift of less than 12 hours between
  // time zones leaves the date the same. 1601-01-01 gives day 0 and thus 43200 * 10000000 =
  // 432000000000.
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                            kDaysFrom1601To1970;
  *fileTime = static_cast<std::uint64_t>((days * 86400 + 12 * 3600) * 10000000LL);
  return true;
}

std::vector<SContactEntry> BuildContactEntries(const std::vector<SContactDataRow>& rows) {
  std::vector<const SContactDataRow*> sorted;
  sorted.reserve(rows.size());
  for (const SContactDataRow& row : rows) {
    sorted.push_back(&row);
  }
  // Sorting by contact and then by row id makes each contact one unbroken run and the result
  // independent of the input order. Rows 7 and 3 of contact 2 and row 5 of contact 1 come out as
  // 5, 3, 7.
  std::sort(sorted.begin(), sorted.end(), [](const SContactDataRow* a, const SContactDataRow* b) {
    return a->rawContactId != b->rawContactId ? a->rawContactId < b->rawContactId : a->id < b->id;
  });
  std::vector<SContactEntry> entries;
  std::size_t i = 0;
  while (i < sorted.size()) {
    SEntryBuilder builder;
    builder.rawContactId = sorted[i]->rawContactId;
    // The inner loop moves the shared index to the first row of the next contact. It takes at
    // least one row each time, so the outer loop ends.
    for (; i < sorted.size() && sorted[i]->rawContactId == builder.rawContactId; ++i) {
      if (sorted[i]->mimetype == kName) {
        // The name row with the lowest id wins; later ones are dropped, not added to the other
        // rows.
        if (builder.name == nullptr) {
          builder.name = sorted[i];
        }
      } else {
        builder.rows.push_back(sorted[i]);
      }
    }
    // A contact whose rows yield nothing still gets an entry, which then holds its index alone.
    entries.push_back(SContactEntry{builder.rawContactId, BuildEntry(builder)});
  }
  return entries;
}

// Each section is written as 1024, the number of its types, and then a pair of type and limit for
// each type, all as little-endian 16-bit words. The 8 sections with 41 types make 16 + 82 = 98
// words, or 196 bytes.
std::vector<BYTE> ContactFormatDescription() {
  struct SSection {
    std::vector<WORD> types;
    WORD limit;
  };
  constexpr WORD kUnlimited = 1024;
  const SSection sections[] = {
      {{kFirstName, kLastName, kMiddleName, kNamePrefix, kNameSuffix, kNickname}, kNameLimit},
      {{kNumber, kHome, kMobile, kFax, kWork, kPager, kHomeFax, kWorkMobile, kWorkFax, kWorkPager, kPrefNumber,
        kCarNumber, kAssistantNumber},
       kNumberLimit},
      {{kEmail, kUrl, kHomeEmail, kHomeUrl, kWorkEmail, kWorkUrl}, kAddressLimit},
      {{kJobTitle, kCompany, kUnit}, kOrganisationLimit},
      {{kNote}, kNoteLimit},
      {{kAddress, kHomeAddress, kWorkAddress}, 0},
      {{kStreet, kPoBox, kAddrExt, kCity, kState, kZip, kCountry}, kFieldLimit},
      {{kBirthdate, kAnniversary}, 0},
  };
  std::vector<BYTE> words;
  for (const SSection& section : sections) {
    PutWord(words, kUnlimited);
    // A reader needs this count to find the next section, so it is taken from the list itself and
    // follows when a type is added.
    PutWord(words, static_cast<WORD>(section.types.size()));
    for (const WORD type : section.types) {
      PutWord(words, type);
      PutWord(words, section.limit);
    }
  }
  return words;
}
