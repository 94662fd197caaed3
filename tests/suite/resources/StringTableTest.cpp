// The string table against what its callers pass to each text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/resources/Resources.h"
#include "suite/resources/StringTable.h"
#include "suite/support/Support.h"

namespace {

// The conversions of a wide printf format, one letter each: 's' a wide or narrow text, 'i' an
// integer, 'f' a floating value, 'c' a character, '?' anything else. "%%" is no conversion.
std::string Conversions(const std::u16string& format, bool* malformed) {
  // Letters are added in the order of the conversions: "%d/%d" gives "ii", and "100%% of %5.1f"
  // gives "f".
  std::string kinds;
  *malformed = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    // Steps on to the character after the '%'. If there is none, the text ends in a lone '%',
    // which is malformed.
    if (++i >= format.size()) {
      *malformed = true;
      break;
    }
    // i is on the second '%', and the loop's own step moves past it, so it cannot begin a
    // conversion: "%%d" yields nothing.
    if (format[i] == u'%') continue;
    while (i < format.size() && std::u16string(u"-+ #0").find(format[i]) != std::u16string::npos) ++i;
    while (i < format.size() && (format[i] == u'*' || (format[i] >= u'0' && format[i] <= u'9'))) {
      if (format[i] == u'*') kinds += '*';  // an extra argument the caller would have to pass
      ++i;
    }
    if (i < format.size() && format[i] == u'.') {
      ++i;
      while (i < format.size() && (format[i] == u'*' || (format[i] >= u'0' && format[i] <= u'9'))) ++i;
    }
    while (i < format.size() && std::u16string(u"hlwIL").find(format[i]) != std::u16string::npos) ++i;
    // The text ended before a conversion letter: in "%-5" the flag and the width are consumed and
    // nothing follows.
    if (i >= format.size()) {
      *malformed = true;
      break;
    }
    // Length modifiers have been skipped by now, so "%ls" and "%hs" both count as 's', and "%d"
    // and "%lu" both as 'i'.
    switch (format[i]) {
      case u's': case u'S': kinds += 's'; break;
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': kinds += 'i'; break;
      case u'f': case u'e': case u'g': kinds += 'f'; break;
      case u'c': case u'C': kinds += 'c'; break;
      // No row of kCallers uses '?', so a text with an unsupported conversion fails the comparison
      // with its caller's arguments.
      default: kinds += '?'; break;
    }
  }
  return kinds;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. what must not be empty: an empty text is found at every position and the
// loop would not end.
std::u16string ReplaceAll(std::u16string text, const std::u16string& what, const std::u16string& with) {
  for (auto at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Every string the module loads, with the arguments its caller formats it with. "" means
// the text is shown as it is (or formatted without arguments): it must hold no '%' at all.
struct Caller {
  UINT id;
  // Uses the letters of Conversions in the order the arguments are passed: 701 takes hours,
  // minutes and seconds, hence "iii".
  const char* arguments;
  const char* who;
};

// Two tests hold this list and the string table together: an id listed here must be in the table,
// and a table entry must be listed here, with 10304 as the one exception.
const Caller kCallers[] = {
    {157, "", "dial dialog: error box caption"},
    {161, "", "dial dialog: second button, idle"},
    {169, "", "dial dialog: main button, hang up"},
    {170, "", "dial dialog: main button, idle"},
    {172, "", "dial dialog: second button, waiting call"},
    {173, "", "dial dialog: main button, waiting call"},
    {224, "", "file system tree: wait item"},
    {225, "", "file system tree: phones root"},
    {229, "ii", "send-SMS dialog: (count, total)"},
    {237, "", "dial dialog: monitor mode title"},
    {241, "", "dial dialog: main button, number"},
    {242, "", "dial dialog: main button, USSD"},
    {252, "", "phonebook browse: e-mail title"},
    {253, "", "phonebook browse: notes title"},
    {401, "", "folder browse: overwrite question"},
    {413, "ss", "file editing: (path on the phone, phone label)"},
    {414, "", "shutdown query"},
    {514, "s", "ShowErrorBox: (error text) after %APPNAME%"},
    {515, "s", "dial dialog: hang-up failure (error text)"},
    {516, "s", "dial dialog: phonebook failure (error text)"},
    {528, "s", "file editing: write back failure (error text)"},
    {531, "s", "file system tree: rename/delete failure (error text)"},
    {532, "", "file system tree: delete question"},
    {540, "", "send-SMS dialog: error box caption"},
    {541, "s", "send-SMS dialog: recipient without a number (entry)"},
    {542, "", "folder browse: replace caption"},
    {543, "", "file system tree: delete caption"},
    {544, "", "file editing: store caption"},
    {545, "", "shutdown query caption"},
    {700, "", "dial dialog: dialling"},
    {701, "iii", "dial dialog: idle with duration (h, m, s)"},
    {702, "iii", "dial dialog: running call (h, m, s)"},
    {703, "", "dial dialog: idle"},
    {704, "", "dial dialog: connecting"},
    {705, "", "dial dialog: waiting call"},
    {818, "", "phonebook display data"},
    {819, "", "phonebook display data"},
    {957, "ss", "loading task failure (class text, source name)"},
    {958, "ss", "loading task success (class text, source name)"},
    {959, "ss", "loading task reading (class text, source name)"},
    {960, "ss", "loading task processing (class text, source name)"},
    {10300, "", "list title 1"},
    {10301, "", "list title 0"},
    {10302, "", "list title 2"},
    {10303, "", "list title 3"},
    {10305, "", "list title 5"},
    {13048, "", "time stamp part"},
    {13050, "", "group hint"},
    {13051, "", "picture"},
    {13052, "", "ringtone hint"},
    {13053, "", "voice dial hint"},
    {13178, "", "unknown BLOB"},
    {13212, "", "text and number detail"},
};

TEST(StringTable, EveryLoadedStringExistsAndTakesItsCallersArguments) {
  for (const Caller& caller : kCallers) {
    bool found = false;
    // Not const, because the application name is put in below. If %APPNAME% stayed, its "%A" would
    // be read as an unknown conversion.
    std::u16string text = vorLoadString(vorResourceModule(), caller.id, &found);
    ASSERT_TRUE(found) << caller.id << " " << caller.who;
    EXPECT_FALSE(text.empty()) << caller.id;
    // ShowErrorBox puts the application name in before it formats.
    text = ReplaceAll(text, u"%APPNAME%", u"vorShell");
    // Even "%%" is refused here, because a text shown without formatting would display both signs.
    if (*caller.arguments == '\0') {
      EXPECT_EQ(text.find(u'%'), std::u16string::npos) << caller.id << " " << caller.who;
      continue;
    }
    bool malformed = false;
    // One comparison covers the number, kind and order of the arguments. A mismatch matters
    // because printf takes the types from the format: a %d where the caller passes a text is
    // undefined behaviour.
    EXPECT_EQ(Conversions(text, &malformed), caller.arguments) << caller.id << " " << caller.who;
    EXPECT_FALSE(malformed) << caller.id;
  }
}

TEST(StringTable, ErrorMessageOfALoadHasTheLoggerMarkerOnce) {
  const std::u16string text = vorLoadString(0, 957);
  const auto first = text.find(u"<error>");
  ASSERT_NE(first, std::u16string::npos);
  // The search starts one character after the first hit, so it finds a second marker anywhere
  // behind it.
  EXPECT_EQ(text.find(u"<error>", first + 1), std::u16string::npos);
}

// Backs up the replacement in the first test: if the placeholder were gone from the text,
// ReplaceAll would change nothing and that test would still pass.
TEST(StringTable, ErrorBoxTextNamesTheApplication) {
  EXPECT_NE(vorLoadString(0, 514).find(u"%APPNAME%"), std::u16string::npos);
}

// The reverse of the first test, which goes from the callers to the table; this one goes from the
// table to the callers.
TEST(StringTable, EveryEntryIsCalledFor) {
  // An entry nobody loads is a text that can rot unnoticed; the spare list title is the one
  // kept on purpose.
  for (const auto& entry : vor::resources::AllStrings()) {
    bool called = entry.id == 10304;
    for (const Caller& caller : kCallers) called = called || caller.id == entry.id;
    EXPECT_TRUE(called) << entry.id;
  }
}

TEST(StringTable, LoadStringCopiesTruncatesAndRefuses) {
  // The full text serves as the reference for the copies below. It must be shorter than 64
  // characters to fit the buffer and have at least three for the truncation check.
  const std::u16string full = vorLoadString(vorResourceModule(), 225);
  WCHAR buffer[64];
  EXPECT_EQ(LoadStringW(vorResourceModule(), 225, buffer, 64), static_cast<int>(full.size()));
  EXPECT_EQ(std::u16string(buffer), full);
  EXPECT_EQ(LoadStringW(0, 225, buffer, 64), static_cast<int>(full.size()));

  // Four elements hold three characters and the terminating zero, so 3 is returned. The filler
  // makes a missing terminator show up in the comparison.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(LoadStringW(vorResourceModule(), 225, small, 4), 3);
  EXPECT_EQ(std::u16string(small), full.substr(0, 3));

  struct Refusal {
    HINSTANCE module;
    UINT id;
    WCHAR* buffer;
    int length;
    DWORD error;
  };
  // Each row breaks a single condition, so the error code can be tied to it: an unknown id, a
  // foreign module, a null buffer and a length of zero.
  const Refusal refusals[] = {
      {vorResourceModule(), 4242, buffer, 64, 1814},
      {vorResourceModule() + 1, 225, buffer, 64, ERROR_INVALID_HANDLE},
      {vorResourceModule(), 225, nullptr, 64, ERROR_INVALID_PARAMETER},
      {vorResourceModule(), 225, buffer, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Refusal& r : refusals) {
    // The marker and the cleared error code keep the result of the row before from passing for
    // this one's.
    buffer[0] = u'q';
    SetLastError(0);
    EXPECT_EQ(LoadStringW(r.module, r.id, r.buffer, r.length), 0);
    EXPECT_EQ(GetLastError(), r.error);
    // Where there is room for a terminator, a failed load must leave an empty text, so that a
    // caller who ignores the return value does not read old content.
    if (r.buffer != nullptr && r.length > 0) {
      EXPECT_EQ(buffer[0], 0);
    }
  }

  // Starts as true to show that the call itself sets it to false. The returned text is empty for
  // an unknown id, so the flag is what reports that the id is missing.
  bool found = true;
  EXPECT_EQ(vorLoadString(vorResourceModule(), 4242, &found), u"");
  EXPECT_FALSE(found);
}

TEST(StringTable, ResourceModuleIsAStableNonZeroHandle) {
  EXPECT_NE(vorResourceModule(), 0u);
  EXPECT_EQ(vorResourceModule(), vorResourceModule());
  EXPECT_TRUE(basReferenceLibrary(vorResourceModule()));  // a real loaded module
  // Gives back the reference taken in the line above, so the test leaves the module's count as it
  // found it.
  basReleaseLibrary(vorResourceModule());
}

}  // namespace
