/*
 * Finds data sources and phonebook classes by what the user typed, and writes or reads the streams
 * of a class. FillPhonebookClass encodes and checks the whole sample, lifts the read-only bit if
 * asked to, and writes through WriteAllAtOnce, or stream by stream through the device library when
 * the image is not identified; then it compares what the library reads back. Several device calls
 * name no class and act on the one selected on the handle, so the selection has to come before
 * them. Failures return a code and put a full message in *problem.
 */
#include "src/phonebook/tools/PhonebookImage.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/win/TextConv.h"
#include "src/device/CVorDataSource.h"
#include "src/device/ClassName.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/tools/SampleFit.h"
#include "src/phonebook/tools/SampleItem.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/images/PhonesFolder.h"

namespace {

// The classes that can be given by name. Others are still accepted by number if ClassCapability
// assigns them to the phonebook.
constexpr DWORD kPhonebookClasses[] = {
    SRCCLASS_PHONEBOOKME,        SRCCLASS_PHONEBOOKMEDIALED, SRCCLASS_PHONEBOOKMERECVD, SRCCLASS_PHONEBOOKMEMISSED,
    SRCCLASS_PHONEBOOKSIM,       SRCCLASS_PHONEBOOKSIMDIALED, SRCCLASS_PHONEBOOKSIMFIX,  SRCCLASS_PHONEBOOKSIMOWN,
};

// "1168 (Element not found.)": the code and the device library's text for it.
std::string CodeText(DWORD code) {
  WCHAR text[256] = {};
  std::string out = std::to_string(code);
  // Without a text for the code the bare number is returned, so a message always has at least
  // that.
  if (vorGetItemTextW(VOR_ITEM_ERROR_TEXT, code, text, 256) == 0 && text[0] != 0) {
    out += " (" + ToUtf8(WStr(text)) + ")";
  }
  return out;
}

// Returns the code it was given, so that a caller can report and leave in one statement.
DWORD Fail(DWORD code, const std::string& what, std::string* problem) {
  *problem = what + ": error " + CodeText(code);
  return code;
}

// Decimal, or hex after "0x" or "0X": "0x10" gives 16. The whole text has to be a number, so
// signs, spaces, trailing characters and values above 32 bits are refused. *value can be changed
// even when the result is false: "12ab" stores 12 before the end is checked.
bool ParseNumber(const std::string& text, DWORD* value) {
  std::string_view digits = text;
  int base = 10;
  // A bare "0x" is too short for the prefix, is read as decimal, and fails at the "x".
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty()) {
    return false;
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value, base);
  return ec == std::errc() && end == digits.data() + digits.size();
}

// Names no class: the count is that of the class selected on the handle, which the caller has to
// have selected before.
DWORD StreamCount(HSOURCE source, DWORD* count) {
  DWORD size = sizeof *count;
  return vorGetParameter(source, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, count, &size);
}

// Reads in two calls: the first has no buffer and only asks for the size, the second fetches the
// bytes. The list ends up as long as the second call reports. An empty stream gives an empty list
// and success.
DWORD ReadStream(HSOURCE source, DWORD streamId, std::vector<BYTE>& bytes) {
  DWORD size = 0;
  if (const DWORD code = vorReadStream(source, CAPABILITY_PHONEBOOK, streamId, 0, 0, nullptr, &size)) {
    return code;
  }
  bytes.resize(size);
  if (size == 0) {
    return 0;
  }
  if (const DWORD code = vorReadStream(source, CAPABILITY_PHONEBOOK, streamId, 0, 0, bytes.data(), &size)) {
    return code;
  }
  bytes.resize(size);
  return 0;
}

// Lifts the read-only bit of a class for as long as it lives; the value found before is put
// back when it ends, also after a failure.
class CWriteUnlock {
public:
  CWriteUnlock() = default;
  // Not copyable: a second object would put the old value back while the first still counts on the
  // class being writable.
  CWriteUnlock(const CWriteUnlock&) = delete;
  CWriteUnlock& operator=(const CWriteUnlock&) = delete;
  ~CWriteUnlock() {
    // Nothing to undo unless Lift succeeded. The class is selected again first, because the
    // parameter is set on the selected class and another may have been chosen since. The source
    // must still be open here.
    if (m_saved) {
      (void)vorSelectClass(m_source, CAPABILITY_PHONEBOOK, m_classId);
      (void)vorSetParameter(m_source, CAPABILITY_PHONEBOOK, SRCPARAM_DISABLEDOPS, &*m_saved, sizeof *m_saved);
    }
  }
  [[nodiscard]] DWORD Lift(HSOURCE source, DWORD classId, DWORD disabledOps) {
    // Clears just this bit; the other disabled operations stay disabled during the fill.
    const DWORD writable = disabledOps & ~CLASSPARAM_READONLY;
    if (const DWORD code = vorSetParameter(source, CAPABILITY_PHONEBOOK, SRCPARAM_DISABLEDOPS, &writable, sizeof writable)) {
      return code;
    }
    m_source = source;
    m_classId = classId;
    // Remembered only after the change went through, so a failed Lift leaves the destructor with
    // nothing to put back.
    m_saved = disabledOps;
    return 0;
  }

private:
  HSOURCE m_source = 0;
  DWORD m_classId = 0;
  // The value from before Lift, with all its bits; empty as long as nothing was changed.
  std::optional<DWORD> m_saved;
};

// The phone image (and the source's row in it) that holds the source labelled `label`, found
// by opening the images of the phones folder; false when no single source has that label.
bool FindImageOf(const std::u16string& label, std::unique_ptr<CPhoneImage>* found, std::int64_t* row) {
  std::error_code error;
  bool unique = true;
  for (const auto& entry : std::filesystem::directory_iterator(PhonesFolder(), error)) {
    const std::string path = entry.path().string();
    if (!path.ends_with(kImageFileSuffix)) {
      continue;
    }
    std::unique_ptr<CPhoneImage> image;
    std::string message;
    // An image that cannot be opened or listed is passed over, not reported: the search only
    // serves the faster way of writing.
    if (CPhoneImage::Open(path, &image, &message) != 0) {
      continue;
    }
    std::vector<SImageSourceInfo> sources;
    if (image->LoadSources(sources) != 0) {
      continue;
    }
    for (const SImageSourceInfo& info : sources) {
      if (info.label != label) {
        continue;
      }
      if (*found) {
        unique = false;
      } else {
        *row = info.rowId;
        *found = std::move(image);
        break;
      }
    }
  }
  // The label was met in more than one image, so none of them can be picked; the caller gets false
  // and writes through the device library instead.
  if (!unique) {
    found->reset();
  }
  return *found != nullptr;
}

// Writes every stream of the class in one transaction with one prepared statement, straight
// into the image that holds the source: a commit of its own per entry would cost one sync
// of the file per entry. *written false (and 0) when the image cannot be told for sure; the
// caller then writes entry by entry through the device library.
DWORD WriteAllAtOnce(HSOURCE source, DWORD classId, const std::vector<std::vector<BYTE>>& encoded, bool* written,
                     std::string* problem) {
  *written = false;
  // Borrows the caller's handle just to ask for the label and is detached again, since the handle
  // stays the caller's.
  CVorDataSource labelled;
  (void)labelled.Attach(source);
  std::u16string label;
  const DWORD labelCode = labelled.GetLabel(label);
  (void)labelled.Detach();
  std::unique_ptr<CPhoneImage> image;
  std::int64_t row = 0;
  // Returns 0 with *written still false, which sends the caller to the slower way; this is not a
  // failure.
  if (labelCode != 0 || !FindImageOf(label, &image, &row)) {
    return 0;
  }
  // Declared before the transaction and the statement, so both are gone before the lock is
  // released, on the failure paths too.
  std::lock_guard guard(image->Lock());
  CSqliteTransaction transaction(image->Db());
  if (const DWORD code = transaction.Begin()) {
    return Fail(code, "the image cannot be written", problem);
  }
  CSqliteStatement insert;
  if (const DWORD code = image->Db().Prepare(
          "INSERT INTO streams(source, class, stream, data) VALUES(?1, ?2, ?3, ?4) "
          "ON CONFLICT(source, class, stream) DO UPDATE SET data=excluded.data",
          insert)) {
    return Fail(code, "the image cannot be written", problem);
  }
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // SQLite refuses new values on a statement that has run until it is reset.
    insert.Reset();
    (void)insert.BindInt(1, row);
    (void)insert.BindInt(2, classId);
    (void)insert.BindInt(3, static_cast<std::int64_t>(i));
    // The stream number is the position in `encoded`, the same numbering the slower way and the
    // read-back use.
    if (const DWORD code = insert.BindBlob(4, encoded[i].data(), encoded[i].size()); code != 0) {
      return Fail(code, "stream " + std::to_string(i) + " cannot be written", problem);
    }
    if (const DWORD code = insert.Run()) {
      return Fail(code, "stream " + std::to_string(i) + " cannot be written", problem);
    }
  }
  if (const DWORD code = transaction.Commit()) {
    return Fail(code, "the entries cannot be committed", problem);
  }
  // The device library's own connection sees the commit; its class cache is told at once.
  (void)vorCacheControl(source, CAPABILITY_PHONEBOOK, VOR_CACHE_INVALIDATE);
  *written = true;
  return 0;
}

}  // namespace

DWORD FindSourceId(const std::string& source, DWORD* sourceId, std::string* problem) {
  *sourceId = 0;
  std::vector<DWORD> ids;
  if (const DWORD code = CVorDataSource::EnumSources(ids, 0xFFFFFFFFu)) {
    return Fail(code, "the data sources cannot be listed", problem);
  }
  DWORD number = 0;
  // A text that reads as a number is taken as an id only and never compared with labels, so a
  // source labelled "12" has to be named by its id.
  if (ParseNumber(source, &number)) {
    for (const DWORD id : ids) {
      if (id == number) {
        *sourceId = id;
        return 0;
      }
    }
    *problem = "there is no data source " + source;
    return VOR_E_NO_SUCH_SOURCE;
  }
  for (const DWORD id : ids) {
    CVorDataSource opened;
    std::u16string label;
    // Sources that cannot be opened or give no label are skipped, so one of them does not spoil
    // the search for another. The comparison is exact, case included.
    if (opened.Open(id) != 0 || opened.GetLabel(label) != 0 || ToUtf8(label) != source) {
      continue;
    }
    // A nonzero *sourceId means an earlier source had the same label. The search goes on after the
    // first match just to notice this, and the result is set back to 0 so that neither is used.
    if (*sourceId != 0) {
      *problem = "sources " + std::to_string(*sourceId) + " and " + std::to_string(id) + " are both labelled \"" +
                 source + "\"; name one by its id";
      *sourceId = 0;
      return ERROR_INVALID_DATA;
    }
    *sourceId = id;
  }
  if (*sourceId == 0) {
    *problem = "no data source is labelled \"" + source + "\"";
    return VOR_E_NO_SUCH_SOURCE;
  }
  return 0;
}

bool ParsePhonebookClass(const std::string& text, DWORD* classId) {
  for (const DWORD known : kPhonebookClasses) {
    if (GetClassName(known) == text) {
      *classId = known;
      return true;
    }
  }
  // ClassCapability is asked only after the number was parsed in full. On false *classId may still
  // have been changed.
  return ParseNumber(text, classId) && ClassCapability(*classId) == CAPABILITY_PHONEBOOK;
}

DWORD FillPhonebookClass(HSOURCE source, DWORD classId, const std::vector<SSampleEntry>& entries, bool unlock,
                         SFillResult* result, std::string* problem) {
  *result = SFillResult{};
  const std::string className = GetClassName(classId);
  CPhonebookParameters parameters;
  // Comes first because it is the call that is given the class; the stream count after it relies
  // on the handle.
  if (const DWORD code = parameters.ReadParameters(source, classId, 0)) {
    return Fail(code, "the parameters of " + className + " cannot be read", problem);
  }
  DWORD existing = 0;
  if (const DWORD code = StreamCount(source, &existing)) {
    return Fail(code, "the streams of " + className + " cannot be counted", problem);
  }
  if (existing != 0) {
    *problem = className + " holds " + std::to_string(existing) +
               " streams already; fill writes into an empty class (make the image again first)";
    return ERROR_ALREADY_EXISTS;
  }
  // Stream numbers are 16 bits, 0 to 65535, so 65536 entries are the most that can be numbered.
  if (entries.size() > 0x10000) {
    *problem = "a class holds at most 65536 streams";
    return ERROR_INVALID_DATA;
  }

  // Everything is encoded and checked before the first write, so a sample that does not fit
  // leaves the class as it was.
  const DWORD itemBase = parameters.GetItemBase();
  std::vector<std::vector<BYTE>> encoded(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DWORD streamId = static_cast<DWORD>(i);
    CPhonebookItem item(streamId);
    if (const DWORD code = BuildSampleItem(entries[i], item)) {
      return Fail(code, "line " + std::to_string(entries[i].line) + " cannot be made into an item", problem);
    }
    // The index follows from the position: with base 1 the third entry is stream 2 and gets index
    // 3. It is set before the fit check and the encoding, which both take the finished item.
    item.SetIndex(itemBase + streamId);
    std::string unfit;
    if (!SampleEntryFits(entries[i], item, parameters, &unfit)) {
      *problem = unfit + " (" + className + ")";
      return ERROR_INVALID_DATA;
    }
    if (const DWORD code = EncodeWithDefaultMarks(item, encoded[i])) {
      return Fail(code, "line " + std::to_string(entries[i].line) + " cannot be encoded", problem);
    }
  }

  // Lives to the end of the function, so the class stays writable through the writing and the
  // read-back, and the old value returns on every way out.
  CWriteUnlock unlocked;
  // For a class that is not read-only, `unlock` has no effect and the access is left alone.
  if (parameters.HasFlag(CLASSPARAM_READONLY)) {
    if (!unlock) {
      *problem = className + " is read-only; --unlock lifts that for the fill";
      return ERROR_ACCESS_DENIED;
    }
    DWORD disabledOps = 0;
    DWORD size = sizeof disabledOps;
    // The current value is read in full, since Lift needs the other bits both to keep them and to
    // restore them.
    if (const DWORD code = vorGetParameter(source, CAPABILITY_PHONEBOOK, SRCPARAM_DISABLEDOPS, &disabledOps, &size)) {
      return Fail(code, "the access of " + className + " cannot be read", problem);
    }
    if (const DWORD code = unlocked.Lift(source, classId, disabledOps)) {
      return Fail(code, "the access of " + className + " cannot be changed", problem);
    }
  }

  auto where = [&](std::size_t i) {
    return "stream " + std::to_string(i) + " (line " + std::to_string(entries[i].line) + ")";
  };
  bool written = false;
  if (const DWORD code = WriteAllAtOnce(source, classId, encoded, &written, problem)) {
    return code;
  }
  if (written) {
    result->written = static_cast<DWORD>(encoded.size());
  }
  // Runs only when WriteAllAtOnce did not write. Each stream is committed by itself, so after a
  // failure the earlier ones stay in the class and a new fill finds it no longer empty.
  for (std::size_t i = 0; i < encoded.size() && !written; ++i) {
    const DWORD streamId = static_cast<DWORD>(i);
    DWORD size = static_cast<DWORD>(encoded[i].size());
    if (const DWORD code = vorWriteStream(source, CAPABILITY_PHONEBOOK, streamId, 0, encoded[i].data(), &size)) {
      // Gives up the unfinished write, so that no half-written content waits on the handle.
      DWORD none = 0;
      (void)vorWriteStream(source, CAPABILITY_PHONEBOOK, streamId, VOR_STREAM_ABORT_OFFSET, nullptr, &none);
      return Fail(code, where(i) + " cannot be written", problem);
    }
    // Null data at offset 0 commits: the stream's new content is final at once.
    DWORD none = 0;
    if (const DWORD code = vorWriteStream(source, CAPABILITY_PHONEBOOK, streamId, 0, nullptr, &none)) {
      return Fail(code, where(i) + " cannot be committed", problem);
    }
    // Counted after the commit, so on a failure result->written tells how many streams are final.
    ++result->written;
  }
  // Read back once every stream is in: a read right after each commit would fill the
  // handle's class cache again every time, and the fill would grow with the square of the
  // entries.
  std::vector<BYTE> stored;
  // Done for both ways of writing and always through the device library. After a direct write into
  // the image this also shows that the library sees the new streams.
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (const DWORD code = ReadStream(source, static_cast<DWORD>(i), stored)) {
      return Fail(code, where(i) + " cannot be read back", problem);
    }
    if (stored != encoded[i]) {
      *problem = where(i) + " reads back other bytes than were written";
      return ERROR_INVALID_DATA;
    }
  }
  // Set only once everything has been compared; after a failure it keeps its initial value.
  result->itemBase = itemBase;
  return 0;
}

DWORD ReadPhonebookStreams(HSOURCE source, DWORD classId, std::vector<std::vector<BYTE>>* streams,
                           std::string* problem) {
  streams->clear();
  const std::string className = GetClassName(classId);
  // The count and the reads below name no class, so without this they would answer for whichever
  // class the handle had selected.
  if (const DWORD code = vorSelectClass(source, CAPABILITY_PHONEBOOK, classId)) {
    return Fail(code, className + " cannot be selected", problem);
  }
  DWORD count = 0;
  if (const DWORD code = StreamCount(source, &count)) {
    return Fail(code, "the streams of " + className + " cannot be counted", problem);
  }
  // Stream numbers are 16 bits; a larger count is damage, and must not size the list.
  if (count > 0x10000) {
    *problem = className + " reports " + std::to_string(count) + " streams, more than a class can hold (65536)";
    return ERROR_FILE_CORRUPT;
  }
  streams->resize(count);
  for (DWORD streamId = 0; streamId < count; ++streamId) {
    // Position in the list is the stream number. The first failure ends the reading and leaves the
    // later entries empty, so the list is complete only when 0 is returned.
    if (const DWORD code = ReadStream(source, streamId, (*streams)[streamId])) {
      return Fail(code, "stream " + std::to_string(streamId) + " of " + className + " cannot be read", problem);
    }
  }
  return 0;
}
