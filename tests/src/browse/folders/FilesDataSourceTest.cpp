// The data of a file drag: which formats it offers, and each rendering byte for byte.
#include <gtest/gtest.h>

#include <QUrl>

#include <filesystem>
#include <fstream>

#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "src/browse/folders/CFilesDataSource.h"
#include "src/browse/folders/DragFormats.h"
#include "suite/vormina/VorFileSystem.h"
#include "tests/src/browse/folders/BrowseFixture.h"

namespace {

// Decodes rendered clipboard blocks byte by byte and compares them with what the attached files
// should give. Each data test attaches paths first, then calls PrepareFormats, and only then
// renders, because no formats are offered before that call. Rendered fetches one block through
// Render. DropListPaths walks a drop list with the two little-endian readers, and the descriptor
// checks use the same readers at fixed offsets. The fixture supplies the phone image and the PC
// folder that the tests share. The last test needs neither and checks only how MIME names map to
// formats.
DWORD ReadU32(const std::vector<BYTE>& block, std::size_t at) {
  return static_cast<DWORD>(block[at]) | static_cast<DWORD>(block[at + 1]) << 8 |
         static_cast<DWORD>(block[at + 2]) << 16 | static_cast<DWORD>(block[at + 3]) << 24;
}

// Joins byte pairs, low byte first, so 41 00 becomes u'A'. Reading ends at a null unit, after
// maxUnits, or at the end of the block, and the null is not part of the result.
std::u16string ReadUnits(const std::vector<BYTE>& block, std::size_t at, std::size_t maxUnits) {
  std::u16string text;
  // Both bytes of a unit must lie inside the block. With 22 bytes and at = 20, unit 0 needs byte
  // 21 and is read, while unit 1 would need byte 23 and ends the loop.
  for (std::size_t i = 0; i < maxUnits && at + 2 * i + 1 < block.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(block[at + 2 * i] | block[at + 2 * i + 1] << 8);
    if (unit == 0) {
      break;
    }
    text.push_back(unit);
  }
  return text;
}

// The paths of a DROPFILES block, checking its header and its size on the way.
std::vector<std::u16string> DropListPaths(const std::vector<BYTE>& block) {
  std::vector<std::u16string> paths;
  // The shortest valid list is the header and one null unit. EXPECT_GE only records a failure, so
  // the test below must still return before the header fields are read out of range.
  EXPECT_GE(block.size(), kDropFilesHeaderSize + 2);
  if (block.size() < kDropFilesHeaderSize + 2) {
    return paths;
  }
  EXPECT_EQ(ReadU32(block, 0), 20u);   // offset of the names
  EXPECT_EQ(ReadU32(block, 4), 0u);    // point
  EXPECT_EQ(ReadU32(block, 8), 0u);
  EXPECT_EQ(ReadU32(block, 12), 0u);   // non-client flag
  EXPECT_EQ(ReadU32(block, 16), 1u);   // wide names
  std::size_t at = kDropFilesHeaderSize;
  // Starts at 1 for the extra null unit that closes the list after the last path's own terminator.
  std::size_t units = 1;
  for (;;) {
    const std::u16string path = ReadUnits(block, at, block.size());
    // An empty text is either the closing null or the end of the block. A list that lacks its
    // closing null therefore also ends here, and the size check after the loop reports it as two
    // bytes short.
    if (path.empty()) {
      break;
    }
    paths.push_back(path);
    units += path.size() + 1;
    at += 2 * (path.size() + 1);
  }
  // The size must match exactly, so stray bytes after the list fail too. One path of 4 units gives
  // units = 1 + 5 = 6, which is 12 bytes after the header.
  EXPECT_EQ(block.size(), kDropFilesHeaderSize + 2 * units);
  return paths;
}

// Renders one format and records a failure unless the code is 0. The caller still gets the block
// after a failure, so tests that index into it assert its size first. The index matters for file
// contents, where callers pass 0 for the first file; the other formats are asked for with -1.
std::vector<BYTE> Rendered(CFilesDataSource& data, UINT format, LONG index = -1) {
  SFormatRequest request;
  request.format = format;
  request.lindex = index;
  std::vector<BYTE> block;
  EXPECT_EQ(data.Render(request, block), 0u) << "format 0x" << std::hex << format;
  return block;
}

class FilesDataSource : public BrowseFixture {};

TEST_F(FilesDataSource, APhoneFileOffersThreeFormatsWithItsSizeAndContents) {
  const std::u16string readme = LocalPath(u"\\%FSROOT%\\readme.txt");
  CFilesDataSource data;
  EXPECT_TRUE(data.formats().isEmpty()) << "nothing is offered before the formats are prepared";
  ASSERT_EQ(data.Attach(readme), 0u);
  data.PrepareFormats();
  EXPECT_FALSE(data.OffersStandardDropList());
  EXPECT_EQ(data.formats(), (QStringList{"application/x-vorshell-FileGroupDescriptorW",
                                         "application/x-vorshell-FileContents", "application/x-vorshell-VorminaHDROP"}));
  EXPECT_FALSE(data.hasFormat("text/uri-list"));

  const std::string content = "Welcome to the demo phone. Files you put here live in its image.";
  const std::vector<BYTE> descriptors = Rendered(data, CF_VOR_FILEDESCRIPTOR);
  // A 4-byte count comes first, then 592 bytes for each file, so one file gives 596 bytes. This is
  // an ASSERT because the reads below index the block without a bounds check. It also explains the
  // 4 added to every field offset.
  ASSERT_EQ(descriptors.size(), 4u + 592u);
  EXPECT_EQ(ReadU32(descriptors, 0), 1u);
  EXPECT_EQ(ReadU32(descriptors, 4 + kFileDescriptorFlagsOffset), 0x44u);
  EXPECT_EQ(ReadU32(descriptors, 4 + kFileDescriptorAttributesOffset) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(ReadU32(descriptors, 4 + kFileDescriptorSizeHighOffset), 0u);
  EXPECT_EQ(ReadU32(descriptors, 4 + kFileDescriptorSizeLowOffset), content.size());
  // The name field holds the full local path, not just the last part. The limit of 260 units keeps
  // the reader inside the field if the terminator is absent.
  EXPECT_EQ(ReadUnits(descriptors, 4 + kFileDescriptorNameOffset, 260), readme);

  const std::vector<BYTE> bytes = Rendered(data, CF_VOR_FILECONTENTS, 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  // The same through the MIME data a drop target reads.
  EXPECT_EQ(data.data("application/x-vorshell-FileContents;index=0").toStdString(), content);
  // A MIME type without an index means the first file. The direct request differs: Render with
  // index -1 refuses file contents.
  EXPECT_EQ(data.data("application/x-vorshell-FileContents").toStdString(), content);
  // Only one file is attached, so index 1 is past the end. The MIME call returns no error code,
  // and the refusal shows as empty data.
  EXPECT_TRUE(data.data("application/x-vorshell-FileContents;index=1").isEmpty());
}

TEST_F(FilesDataSource, APhoneFolderAddsEveryFileOfEverySubfolder) {
  // A deeper level and an empty folder beside the sample's files.
  ASSERT_TRUE(fsCreateDirectoryW(m_phone.GetHandle(), u"\\%FSROOT%\\Pictures\\Old"));
  // A folder without files must add nothing to the list, neither an entry of its own nor an error
  // from Attach.
  ASSERT_TRUE(fsCreateDirectoryW(m_phone.GetHandle(), u"\\%FSROOT%\\Empty"));
  const HANDLE file = fsCreateFileW(m_phone.GetHandle(), u"\\%FSROOT%\\Pictures\\Old\\a.txt", GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(fsWriteFile(m_phone.GetHandle(), file, "abc", 3, &written));
  ASSERT_TRUE(fsCloseHandle(m_phone.GetHandle(), file));

  CFilesDataSource data;
  ASSERT_EQ(data.Attach(LocalPath(u"\\%FSROOT%")), 0u);
  std::vector<std::u16string> files = data.GetFiles();
  // The order in which the folders are walked is not part of what is checked, so both lists are
  // sorted. Comparing whole lists still catches a duplicate or a folder listed as a file.
  std::sort(files.begin(), files.end());
  std::vector<std::u16string> expected{LocalPath(u"\\%FSROOT%\\Pictures\\Old\\a.txt"),
                                       LocalPath(u"\\%FSROOT%\\Pictures\\logo.png"),
                                       LocalPath(u"\\%FSROOT%\\readme.txt")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  EXPECT_FALSE(data.OffersStandardDropList());
}

TEST_F(FilesDataSource, ThePrivateDropListIsRenderedAfreshAndItsCopiesDeleted) {
  const std::u16string readme = LocalPath(u"\\%FSROOT%\\readme.txt");
  // The PC path that stands for the phone file. It is where the rendered copy appears, so the test
  // can remove it and look for it directly.
  const std::filesystem::path local(ToUtf8(readme));
  {
    CFilesDataSource data;
    ASSERT_EQ(data.Attach(readme), 0u);
    data.PrepareFormats();
    const std::vector<BYTE> first = Rendered(data, CF_VOR_PRIVATEHDROP);
    EXPECT_EQ(DropListPaths(first), std::vector<std::u16string>{readme});
    // Rendering the private list is what puts the copy on the disk, and the path is recorded as
    // temporary so that it can be deleted later.
    EXPECT_EQ(data.GetTemporaryFiles(), std::vector<std::u16string>{readme});
    // A target that moved the copy away, and one that left it: the next list names the same
    // path, and the file is there again for whoever takes it.
    std::filesystem::remove(local);
    const std::vector<BYTE> second = Rendered(data, CF_VOR_PRIVATEHDROP);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(std::filesystem::exists(local));
    const std::vector<BYTE> third = Rendered(data, CF_VOR_PRIVATEHDROP);
    EXPECT_EQ(third, first);
    EXPECT_TRUE(std::filesystem::exists(local));
  }
  EXPECT_FALSE(std::filesystem::exists(local)) << "the last copy goes with the data";
  // The phone's file itself stays.
  EXPECT_NE(fsGetFileAttributesW(m_phone.GetHandle(), u"\\%FSROOT%\\readme.txt"), INVALID_FILE_ATTRIBUTES);
}

// For a file already on the PC the lists name the original path. No copy is made, and neither a
// rendering nor the end of the data object may delete anything.
TEST_F(FilesDataSource, APcFileOffersFourFormatsAndIsNeverDeleted) {
  const std::filesystem::path file = m_folder / "pc file.txt";
  {
    // Binary mode keeps the size at exactly 10 bytes, and the inner scope closes the stream so
    // that the contents are on the disk before the file is attached.
    std::ofstream out(file, std::ios::binary);
    out << "0123456789";
  }
  const std::u16string path = FromUtf8(file.string());
  {
    CFilesDataSource data;
    ASSERT_EQ(data.Attach(path), 0u);
    data.PrepareFormats();
    EXPECT_TRUE(data.OffersStandardDropList());
    EXPECT_EQ(data.formats().size(), 4);
    EXPECT_TRUE(data.hasFormat("text/uri-list"));

    EXPECT_EQ(DropListPaths(Rendered(data, CF_HDROP)), std::vector<std::u16string>{path});
    EXPECT_EQ(DropListPaths(Rendered(data, CF_VOR_PRIVATEHDROP)), std::vector<std::u16string>{path});
    // An empty list here is what protects the user's file, since the paths in it are the ones
    // removed with the data.
    EXPECT_TRUE(data.GetTemporaryFiles().empty());
    const std::vector<BYTE> descriptors = Rendered(data, CF_VOR_FILEDESCRIPTOR);
    ASSERT_EQ(descriptors.size(), 596u);
    EXPECT_EQ(ReadU32(descriptors, 4 + kFileDescriptorSizeLowOffset), 10u);
    const std::vector<BYTE> bytes = Rendered(data, CF_VOR_FILECONTENTS, 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    // The desktop's form of the standard drop list.
    EXPECT_EQ(data.urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdU16String(path))});
  }
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(FilesDataSource, APcFileBesideAPhoneFileIsNeverDeleted) {
  const std::filesystem::path file = m_folder / "kept.txt";
  { std::ofstream(file) << "mine"; }
  const std::u16string pcPath = FromUtf8(file.string());
  const std::u16string readme = LocalPath(u"\\%FSROOT%\\readme.txt");
  {
    CFilesDataSource data;
    ASSERT_EQ(data.Attach(pcPath), 0u);
    ASSERT_EQ(data.Attach(readme), 0u);
    data.PrepareFormats();
    // A single phone file is enough to withhold the standard list, even though the other file
    // could be named in one.
    EXPECT_FALSE(data.OffersStandardDropList());
    // Both are handed out; only the phone file's copy is temporary.
    EXPECT_EQ(DropListPaths(Rendered(data, CF_VOR_PRIVATEHDROP)), (std::vector<std::u16string>{pcPath, readme}));
    EXPECT_EQ(data.GetTemporaryFiles(), std::vector<std::u16string>{readme});
    (void)Rendered(data, CF_VOR_PRIVATEHDROP);
    EXPECT_TRUE(std::filesystem::exists(file)) << "a new rendering deletes only the copies of the last";
  }
  EXPECT_TRUE(std::filesystem::exists(file));
  // The phone file's copy goes when the data object is destroyed, while the PC file checked above
  // stays.
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(readme)));
}

TEST_F(FilesDataSource, WhatCannotBeRenderedIsRefusedWithItsCode) {
  CFilesDataSource data;
  ASSERT_EQ(data.Attach(LocalPath(u"\\%FSROOT%\\readme.txt")), 0u);
  data.PrepareFormats();
  struct Row {
    const char* name;
    UINT format;
    LONG index;
    DWORD expected;
  };
  const Row rows[] = {
      {"a format nobody offers", 0xC0DE, -1, 635},
      {"the standard list of phone files", CF_HDROP, -1, 635},
      {"contents of a file past the list", CF_VOR_FILECONTENTS, 1, ERROR_INVALID_PARAMETER},
      {"contents of a negative index", CF_VOR_FILECONTENTS, -1, ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SFormatRequest request;
    request.format = row.format;
    request.lindex = row.index;
    // The block starts with three bytes so that the check for an empty block proves a refused
    // request clears old content.
    std::vector<BYTE> block{1, 2, 3};
    // Clears the thread's last error before the call, so a code left by the previous row cannot
    // satisfy the comparison below.
    SetLastError(0);
    EXPECT_EQ(data.Render(request, block), row.expected);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(GetLastError(), row.expected);
  }
  EXPECT_TRUE(m_log.Contains("*: Unknown format is requested..."));

  // A phone file that has gone since it was attached: the descriptors fail as a whole.
  ASSERT_TRUE(fsDeleteFileW(m_phone.GetHandle(), u"\\%FSROOT%\\readme.txt"));
  SFormatRequest request;
  request.format = CF_VOR_FILEDESCRIPTOR;
  std::vector<BYTE> block;
  // Only a nonzero result is required. The path is still attached but its file is gone, and the
  // empty block shows that no partial list is handed out.
  EXPECT_NE(data.Render(request, block), 0u);
  EXPECT_TRUE(block.empty());
}

TEST(DragFormats, MimeTypesNameTheFormats) {
  struct Row {
    const char* mime;
    UINT format;
    LONG index;
  };
  // An index is accepted only for file contents: ";index=3" gives 3, and the same suffix on the
  // private list makes the whole type unknown. An unreadable index gives -1, which Render refuses,
  // rather than falling back to the first file.
  const Row rows[] = {
      {"text/uri-list", CF_HDROP, 0},
      {"application/x-vorshell-FileGroupDescriptorW", CF_VOR_FILEDESCRIPTOR, 0},
      {"application/x-vorshell-VorminaHDROP", CF_VOR_PRIVATEHDROP, 0},
      {"application/x-vorshell-FileContents", CF_VOR_FILECONTENTS, 0},
      {"application/x-vorshell-FileContents;index=3", CF_VOR_FILECONTENTS, 3},
      {"application/x-vorshell-FileContents;index=x", CF_VOR_FILECONTENTS, -1},
      {"application/x-vorshell-VorminaHDROP;index=3", 0, 0},
      {"text/plain", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mime);
    // 99 appears in no row, so a recognised type must write the index itself to pass. For unknown
    // types the index is not checked.
    LONG index = 99;
    EXPECT_EQ(DragFormatOfMime(row.mime, &index), row.format);
    if (row.format != 0) {
      EXPECT_EQ(index, row.index);
    }
  }
}

}  // namespace
