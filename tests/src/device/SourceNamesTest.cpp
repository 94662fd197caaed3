// Source kinds from unique ids and class names for log lines.
#include <gtest/gtest.h>

#include "src/device/ClassName.h"
#include "src/device/SourceKind.h"
#include "tests/src/device/LogCapture.h"

namespace {

// Checks two lookups with tables of inputs: the source kind taken from a unique id, and the text
// name of a class number. Each row runs under its own LogCapture, so the tests pin down the log
// output as well as the result. Known inputs have to stay quiet, while unknown ones must leave a
// line that carries their number.
TEST(SourceKind, TypeBytes) {
  struct Row {
    BYTE type;
    DWORD value;
    DWORD kind;
    bool logs;
  };
  // Type 3 is the one type here whose value changes the kind: 1 gives 6, while 0 and 0x101 give 5,
  // so the whole value counts and not just its low byte. Types 5, 8 and 255 have no kind but are
  // expected quietly, unlike 23, 200 and 254.
  const Row rows[] = {
      {0, 0, SOURCE_KIND_BACKUP, false},   {7, 9, SOURCE_KIND_BACKUP, false},
      {1, 0, SOURCE_KIND_PHONE, false},    {6, 0, SOURCE_KIND_PHONE, false},
      {9, 0, SOURCE_KIND_PHONE, false},    {17, 0, SOURCE_KIND_PHONE, false},
      {20, 0, SOURCE_KIND_PHONE, false},   {22, 1, SOURCE_KIND_PHONE, false},
      {2, 0, 4, false},                    {4, 0, SOURCE_KIND_SIM, false},
      {3, 1, 6, false},                    {3, 0, 5, false},
      {3, 0x101, 5, false},                {18, 0, 7, false},
      {19, 0, 8, false},                   {5, 0, SOURCE_KIND_NONE, false},
      {8, 0, SOURCE_KIND_NONE, false},     {255, 0, SOURCE_KIND_NONE, false},
      {23, 0, SOURCE_KIND_NONE, true},     {200, 1, SOURCE_KIND_NONE, true},
      {254, 0, SOURCE_KIND_NONE, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << int(row.type) << " value " << row.value);
    LogCapture log;
    VOR_UNIQUE_ID id;
    id.type = row.type;
    id.value = row.value;
    EXPECT_EQ(GetSourceKind(id), row.kind);
    EXPECT_EQ(log.Contains("Unhandled unique id type: " + std::to_string(row.type)), row.logs);
    // The exact count also catches an extra line with some other text, which Contains alone would
    // let through.
    EXPECT_EQ(log.Count(), row.logs ? 1u : 0u);
  }
}

TEST(ClassName, NamesAndRanges) {
  struct Row {
    DWORD classId;
    const char* name;
  };
  // For the internal classes the two storage bits, 0xC000, are ignored: 0x07003FF7 and 0x0700BFF7
  // both leave 0x3FF7 and give FSINTERNAL0, and 0x0700FFF9 leaves 0x3FF9, two further on, hence
  // FSINTERNAL2. The folder range therefore has to end at 0x0700BFF6.
  const Row rows[] = {
      {0x00000000, "SRCCLASS_INVALID"},
      {0x01008000, "SRCCLASS_PHONEBOOKME"},
      {0x0100C005, "SRCCLASS_PHONEBOOKSIMOWN"},
      {0x02000004, "SRCCLASS_SMSCOMMAND"},
      {0x04000000, "SRCCLASS_CALLLIST"},
      {0x07008000, "SRCCLASS_FSCONTROL"},
      {0x07008001, "SRCCLASS_FSROOT"},
      {0x0B008006, "SRCCLASS_MMSDELETEDITEMS"},
      {0x0D008001, "SRCCLASS_EMAILROOT"},
      {0xFFFFFFFF, "SRCCLASS_GLOBAL"},
      // Folders of the file system and of e-mail, at both ends of their ranges.
      {0x07008002, "SRCCLASS_FS07008002"},
      {0x07008005, "SRCCLASS_FS07008005"},
      {0x0700BFF6, "SRCCLASS_FS0700BFF6"},
      {0x0D008010, "SRCCLASS_FS0D008010"},
      {0x0D00BFF6, "SRCCLASS_FS0D00BFF6"},
      // The file system's own classes, with and without storage bits.
      {0x07003FF7, "SRCCLASS_FSINTERNAL0"},
      {0x0700FFF9, "SRCCLASS_FSINTERNAL2"},
      {0x0700BFF7, "SRCCLASS_FSINTERNAL0"},
      {0x07007FFF, "SRCCLASS_FSINTERNAL8"},
  };
  for (const Row& row : rows) {
    LogCapture log;
    EXPECT_EQ(GetClassName(row.classId), row.name);
    EXPECT_EQ(log.Count(), 0u) << row.name;
  }
}

TEST(ClassName, UnnamedClassesAreLoggedAndGiveTheirNumber) {
  // Several of these sit one step outside a named range: 0x07003FF6 is just below the first
  // internal class, 0x0D00800F just below the first e-mail folder and 0x0D00BFF7 just past the
  // last. The last one also shows that e-mail has no internal names.
  const DWORD unnamed[] = {0x05000000, 0x07000000, 0x0700C000, 0x0D00800F, 0x07003FF6, 0x0D00BFF7};
  for (const DWORD classId : unnamed) {
    LogCapture log;
    char want[16];
    std::snprintf(want, sizeof(want), "0x%08X", classId);
    EXPECT_EQ(GetClassName(classId), want);
    EXPECT_TRUE(log.Contains(std::string("Unnamed capability class: ") + want));
  }
}

}  // namespace
