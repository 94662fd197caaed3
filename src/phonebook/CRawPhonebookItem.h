// One entry of a phonebook (or of a call list) as the device stores it: the class stream of
// one device stream. Layout, little-endian, texts UTF-16LE without terminator:
//
//   0    4   index (0xFFFFFFFF for an item that has none yet)
//   4    4   label length L in code units, at most 10240 (absent in an empty item)
//   8    2L  label
//   8+2L     part records back to back to the end of the stream: 2-byte type, 2-byte length
//            N, N data bytes (see the part classes for the data of each format)
//
// Name fields (first, last and middle name, prefix, suffix) travel as text records of their
// type and are held apart from the parts. Records of format 0xFE00 carry extras: chunks of a
// long picture (0xFE01, 0xFE02), the default-number mode (0xFE03), the default mark of the
// next part (0xFE04), the master identifier (0xFE05), accounts (0xFE06) and the extra flag
// (0xFE07). Hint 0xFF05 is the synchronization identifier.
//
// The decoder is tolerant: truncated data set STREAM_FLAG_DAMAGED, records it does not know
// STREAM_FLAG_UNKNOWN, and everything decoded up to the point of trouble stays. Only read
// errors, truncated fixed-size fields, a label longer than 10240 and data that cannot be
// skipped end a decode early. Every record is read through a view bounded by its length, so a
// record that fails half-way never shifts the records after it. Buffers are sized by what the
// input holds, never by a length field alone.
//
// A decoded item keeps its label, its name fields, its common parts and their texts in one
// shared block (CItemArena) sized for them from the record headers; what is added or changed
// later goes to the heap.
//
// One thread uses an item at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/phonebook/CItemArena.h"
#include "src/phonebook/CItemText.h"
#include "src/phonebook/CNameFields.h"
#include "src/phonebook/ChangeStamp.h"
#include "src/phonebook/CRawItemPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/CClassStream.h"

class CAccountPart;
class CAddressPart;
class CFileTimePart;
class CNumberPart;
class CPicturePart;
class CTextPart;
class CTimestampPart;

inline constexpr DWORD kNoItemIndex = 0xFFFFFFFFu;
inline constexpr DWORD kMaxLabelUnits = 10240;

class CRawPhonebookItem : public CClassStream {
public:
  // Kept in the item's block when it was decoded: a vector whose allocator knows that block.
  using PartList = std::vector<std::unique_ptr<CRawItemPart>, CItemArenaAllocator<std::unique_ptr<CRawItemPart>>>;
  // Ascending by type; never holds an empty text. The texts are valid until the item's name
  // fields change or the item goes.
  using NameFields = std::vector<std::pair<WORD, std::u16string_view>>;

  explicit CRawPhonebookItem(DWORD streamId = 0);
  ~CRawPhonebookItem() override;
  CRawPhonebookItem(const CRawPhonebookItem&) = delete;
  CRawPhonebookItem& operator=(const CRawPhonebookItem&) = delete;

  // Destroys the item and gives back its memory: to the heap, or, for an item that lies in
  // the block of its contents (DecodeNew), its reference to that block, which goes with its
  // last holder (parts handed to other items keep it).
  static void operator delete(CRawPhonebookItem* item, std::destroying_delete_t) noexcept;

  // What the record headers of a stream say it will place in the item's block (the decoder's
  // sizing; defined with the decoder).
  struct RecordCounts;

  using CClassStream::ProcessStream;
  // Decodes one item stream, adding to what the item holds. A decode that reaches the end of
  // the stream leaves the item and its parts not modified; one that stops early keeps what it
  // decoded and the modified states. Returns 0, a read error of the input, 8 when memory ran
  // out, or 0xFFFFFFFF for anything unexpected (logged as an internal error).
  // The stream is read to its end into `buffer` and decoded from there, so one buffer reused
  // across a phonebook grows to its largest item once.
  [[nodiscard]] DWORD ProcessStream(CInputStream& input, CMemBuffer& buffer) override;
  // Frees and deletes the parts, empties the label and the name fields, clears the extra
  // flag. Keeps the index, the default-number mode and the synchronization identifier.
  DWORD FreeContent() override;
  // Writes the item and commits; on any failure aborts the output and returns the code.
  // The default-number mode and the default marks are not written. A label above 10240 units
  // or a record whose data exceed 16 bits is refused with 635, because the item could not
  // be read back.
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  // Exactly the bytes CreateStream writes.
  [[nodiscard]] DWORD GetStreamSize() const override;
  // The item's own modified flag, or any part modified.
  [[nodiscard]] bool IsModified() const override;
  // No label, no name fields and no parts.
  [[nodiscard]] bool IsEmpty() const override;
  // Sets the state on every part, then on the item.
  void SetModified(bool modified) override;

  // --- index, label, identifiers, extras
  [[nodiscard]] DWORD GetIndex() const { return m_index; }
  // A different index marks the item modified.
  void SetIndex(DWORD index);
  // Valid until the label changes or the item goes.
  [[nodiscard]] std::u16string_view GetLabel() const { return m_label.View(); }
  // A different label marks the item modified. May throw std::bad_alloc.
  void SetLabel(std::u16string_view label);
  [[nodiscard]] const std::vector<BYTE>& GetSyncId() const;
  // Replaces the synchronization identifier (empty removes it); 0, or 8 when memory runs out.
  [[nodiscard]] DWORD SetSyncId(const BYTE* data, DWORD size);
  // 1 unless a 0xFE03 record said otherwise; 0 makes the first number the default number.
  [[nodiscard]] DWORD GetDefaultNumberMode() const { return m_defaultNumberMode; }
  void SetDefaultNumberMode(DWORD mode) {
    if (mode != m_defaultNumberMode) {
      NoteChange();
      m_defaultNumberMode = mode;
    }
  }
  // Set by a 0xFE07 record and written back as one.
  [[nodiscard]] bool GetExtraFlag() const { return m_extraFlag; }
  void SetExtraFlag(bool flag) { m_extraFlag = flag; }

  // --- name fields
  // 0x0201 first name, 0x0202 last name, 0x0214 middle name, 0x0215 prefix, 0x0216 suffix.
  [[nodiscard]] static constexpr bool IsNameType(WORD type) {
    switch (type) {
      case PBN_TYPE_FIRST_NAME:
      case PBN_TYPE_LAST_NAME:
      case PBN_TYPE_MIDDLE_NAME:
      case PBN_TYPE_NAME_PREFIX:
      case PBN_TYPE_NAME_SUFFIX:
        return true;
      default:
        return false;
    }
  }
  // The text, or an empty one; valid until that field changes or the item goes.
  [[nodiscard]] std::u16string_view GetNameField(WORD type) const;
  // Equal text changes nothing; otherwise the item is marked modified and the text stored, or
  // the field removed when the text is empty. 0; 87 for a type that is not a name type; 8 when
  // memory runs out.
  [[nodiscard]] DWORD SetNameField(WORD type, std::u16string_view text);
  // May throw std::bad_alloc.
  [[nodiscard]] NameFields GetNameFields() const;

  // --- parts
  [[nodiscard]] const PartList& GetParts() const { return m_parts; }
  [[nodiscard]] std::size_t GetPartCount() const { return m_parts.size(); }
  [[nodiscard]] CRawItemPart* GetPart(std::size_t index) const { return m_parts[index].get(); }
  // The part of type PBN_TYPE_EMPTY that stands for the item where a part is needed (a list
  // row of an item without parts). It is never one of GetParts.
  // Made on first use: only the list rows of an item without parts need it, and a phonebook
  // holds many items. The same part from then on, also for threads that ask at once (lists
  // filter a phonebook from a task and from the window thread). May throw std::bad_alloc.
  [[nodiscard]] CRawItemPart* GetItemPart() const;
  // The first part of exactly that type, or none.
  [[nodiscard]] CRawItemPart* FindPart(WORD type) const;

  // Part factory. Each appends a new part owned by the item and returns it; on failure it
  // returns null with the thread's last error set (8 when memory runs out).
  // A name type goes to the name field; any other type appends a text part. 0 or 8.
  [[nodiscard]] DWORD AddText(WORD type, std::u16string_view text);
  // The text is normalised first (CNumberPart::Normalize).
  CNumberPart* AddNumberPart(WORD type, std::u16string_view text, BYTE numberType);
  CFileTimePart* AddFileTimePart(WORD type, ULONGLONG fileTime);
  // `number` must be a part of this item or null.
  CTimestampPart* AddTimestampPart(WORD type, const CNumberPart* number, DWORD time);
  CAddressPart* AddAddressPart(WORD type);
  CPicturePart* AddPicturePart(WORD type);
  // Type 0xFF05 replaces the synchronization identifier instead and adds no part. 0 or 8.
  [[nodiscard]] DWORD AddBLOBPart(WORD type, const BYTE* data, DWORD size);
  // Type 0xFE06.
  CAccountPart* AddAccountPart(std::u16string_view text1, std::u16string_view text2,
                               std::u16string_view text3, std::u16string_view text4, bool flag);

  // Moving parts between items and replacing them (type conversions). A part that leaves the
  // item takes the bindings of timestamps to it along: timestamps still in the item that were
  // bound to a departing number become unbound, and a timestamp that arrives bound to a
  // number of another item is unbound too, so no timestamp ever points into another item.
  // Takes `part` over (its owner becomes this item) and appends it; the part, or null with
  // last error 8 when memory runs out (the part is then deleted).
  CRawItemPart* AppendPart(std::unique_ptr<CRawItemPart> part);
  // Takes the part out of the list and hands it over; null when it is not one of the item's.
  [[nodiscard]] std::unique_ptr<CRawItemPart> TakePart(const CRawItemPart* part);
  // Puts `replacement` where `part` was and hands `part` over; null (and `replacement`
  // deleted) when `part` is not one of the item's.
  std::unique_ptr<CRawItemPart> ReplacePart(const CRawItemPart* part,
                                            std::unique_ptr<CRawItemPart> replacement);
  // Frees and deletes one part; its Free result, or 87 when it is not one of the item's.
  DWORD RemovePart(const CRawItemPart* part);

  // --- derived values
  // A part is a default part when the mode is 0 and it is the first number part, or when the
  // mode is not 0 and it carries the default mark.
  [[nodiscard]] bool IsDefaultPart(const CRawItemPart& part) const;
  // The first number part that is a default part, or none.
  [[nodiscard]] CNumberPart* GetDefaultNumber() const;
  // The label; else "last, first" when both names are set, else whichever is; else the text
  // of the first company part (0x0205); else empty. May throw std::bad_alloc.
  [[nodiscard]] std::u16string GetDisplayName() const;

  // The stamp the item took at its last change of label, names or parts (ChangeStamp.h);
  // flags, index and modified states do not count.
  [[nodiscard]] std::uint32_t GetChangeStamp() const { return m_changeStamp; }
  // Takes a new stamp. The item does this itself; a part does it when its value changes.
  void NoteChange() noexcept {
    if (!m_decoding) {
      m_changeStamp = NextChangeStamp();
    }
  }

  // Makes this item a copy of `source` (its parts copied in order, each recording its source
  // part as origin and taking over its identifier and modified state). The synchronization
  // identifier is copied only when asked. Copying goes on past failures; the result is the
  // last error met.
  DWORD CopyFrom(const CRawPhonebookItem& source, bool copySyncId);

protected:
  // A list may show the entry by its status: that counts as a change too.
  void OnSyncStatusChanged() override { NoteChange(); }

  // Makes an item at `place` (at least the object size DecodeNew was given, aligned for any
  // part object) for the stream of `streamId`; the derived item kinds pass their own.
  using ConstructAt = CRawPhonebookItem* (*)(void* place, DWORD streamId);
  // What making an item and then ProcessStream does, with the item object in the same block
  // as its label, names and common parts: a decoded entry is then one heap block. The stream
  // is read whole first, as ProcessStream reads it, so the block is sized for both. An item
  // whose stream cannot be sized (damaged, or memory short for the block) is made on the
  // heap and decoded as ProcessStream decodes it. `code` is ProcessStream's result. Null
  // only when memory runs out for the item itself (code 8).
  [[nodiscard]] static CRawPhonebookItem* DecodeNew(std::size_t objectSize, ConstructAt construct, DWORD streamId,
                                                    CInputStream& input, CMemBuffer& buffer, DWORD& code);

private:
  struct DecodeState;
  // What the part loop does after a record: go on, end the loop normally (the item is then
  // marked not modified), or stop the decode where it is.
  enum class Flow { kContinue, kEndLoop, kStop };
  struct RecordResult {
    DWORD code = 0;
    Flow flow = Flow::kContinue;
  };

  // The item's bytes are read whole first and decoded in place (see the decoder).
  struct ByteCursor;
  [[nodiscard]] DWORD Decode(CInputStream& input, CMemBuffer& buffer);
  // Decode, or the bytes given (already read from `input`), as ProcessStream runs it: one log
  // line per repeated fault, one change stamp for all, memory faults as codes.
  // `counted` is what ContentBytes found in those bytes, or null. `openBlock`: the item's
  // block is open (CItemArena::OpenPrivate), so its records were not counted.
  [[nodiscard]] DWORD DecodeGuarded(CInputStream& input, CMemBuffer& buffer, ByteCursor* bytes,
                                    const RecordCounts* counted, bool openBlock = false);
  [[nodiscard]] DWORD DecodeBytes(ByteCursor& input, DecodeState& state);
  // Sizes the part list for the records in [pos, end) at once and makes the item's block
  // with room for `labelUnits` and what those records will place in it. Texts that lie in an
  // older block become copies of their own first. May throw std::bad_alloc.
  // Returns how many identifiers those records take: their parts and an address's sub-parts.
  [[nodiscard]] std::size_t PrepareForRecords(std::size_t labelUnits, const BYTE* pos, const BYTE* end,
                                              const DecodeState& state);
  // What the block of an item takes for a label of `labelUnits`, what the records counted
  // place in it (`recordBytes`) and a part list of `partCount`.
  [[nodiscard]] static std::size_t BlockBytes(std::size_t labelUnits, std::size_t recordBytes,
                                              std::size_t partCount);
  // BlockBytes for a whole item stream in memory; 0 when the decode would stop before its
  // records.
  [[nodiscard]] static std::size_t ContentBytes(const BYTE* pos, const BYTE* end, RecordCounts& counts);
  // Where the records of a whole item stream in memory begin, after its index and label; null
  // when the decode would stop before them.
  [[nodiscard]] static const BYTE* RecordsStart(const BYTE* pos, const BYTE* end);
  // Code units in the item's block for a text of `units` decoded from `data`; null when the
  // item has no block or it has no room (the caller then makes a copy on the heap).
  [[nodiscard]] const char16_t* PlaceUnits(const BYTE* data, std::size_t units);
  // A number, text or time record of `length` bytes at `data`, all in the stream, decoded into the
  // item's block (`block`, the item's m_arena) with identifiers from `ids`, as DecodeRecord
  // would decode it. False, and nothing changed, for a record of
  // another kind or one that finds no room in the block or in `run`: DecodeRecord then
  // decodes it.
  // `run` takes the parts made, for the part list (see PartRun).
  struct PartRun;
  [[nodiscard]] bool DecodeInBlock(WORD type, const BYTE* data, std::size_t length, CItemArena& block,
                                   CRawItemPart::CIdReservation& ids, PartRun& run, DecodeState& state);
  // `record` holds the record's bytes (fewer when the stream ends inside it).
  [[nodiscard]] RecordResult DecodeChunk(ByteCursor& record, WORD type, DWORD length,
                                         DecodeState& state);
  [[nodiscard]] RecordResult DecodeRecord(ByteCursor& record, WORD type, DWORD length,
                                          DecodeState& state);
  [[nodiscard]] RecordResult DecodeNumber(ByteCursor& input, WORD type, DWORD length,
                                          DecodeState& state, bool mark);
  [[nodiscard]] RecordResult DecodeText(ByteCursor& input, WORD type, DWORD length, bool mark);
  [[nodiscard]] RecordResult DecodeTimestamp(ByteCursor& input, WORD type, DWORD length,
                                             DecodeState& state);
  [[nodiscard]] RecordResult DecodeFileTime(ByteCursor& input, WORD type, DWORD length);
  [[nodiscard]] RecordResult DecodeAddress(ByteCursor& input, WORD type, DecodeState& state);
  [[nodiscard]] RecordResult DecodePicture(ByteCursor& input, WORD type, DecodeState& state);
  [[nodiscard]] RecordResult DecodeExtra(ByteCursor& input, WORD type, DWORD length,
                                         DecodeState& state);
  [[nodiscard]] RecordResult DecodeBLOB(ByteCursor& input, WORD type, DWORD length);
  [[nodiscard]] RecordResult DecodeAccount(ByteCursor& input);
  // Skips `count` bytes that the record's value did not use.
  [[nodiscard]] RecordResult SkipRest(ByteCursor& input, DWORD count, DWORD code);

  [[nodiscard]] DWORD Encode(COutputStream& output) const;
  [[nodiscard]] DWORD EncodeNameFields(COutputStream& output) const;
  [[nodiscard]] DWORD EncodeSyncId(COutputStream& output) const;

  CRawItemPart* Append(std::unique_ptr<CRawItemPart> part);
  // Makes a part of this item (in the item's block while it has room) and appends it; null
  // with the last error 8 when memory runs out.
  template <typename TPart, typename... TArgs>
  TPart* AppendNew(TArgs&&... args) {
    try {
      return static_cast<TPart*>(
          Append(CRawItemPart::Make<TPart>(m_arena.Get(), this, std::forward<TArgs>(args)...)));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // SetNameField for a name type whose text lies in the item's block. May throw
  // std::bad_alloc (a rarer name field's slot).
  void BorrowNameField(WORD type, const char16_t* units, std::size_t size);
  void UnbindTimestampsOf(const CRawItemPart* number);
  [[nodiscard]] DWORD CopyPart(const CRawItemPart& source, const CNumberPart*& lastNumber);

  // Ordered so the item packs without holes: a phonebook holds one per entry.
  // The block this object itself lies in (DecodeNew), with the one reference it holds on it;
  // none for an item on the heap. Let go by operator delete after the item is destroyed.
  CItemArena* m_home = nullptr;
  DWORD m_index = kNoItemIndex;
  DWORD m_defaultNumberMode = 1;
  // The block the label, the name fields, the part list and decoded parts lie in, or none.
  // Declared before all of them, so that it is let go only after they are gone.
  CItemArenaRef m_arena;
  CItemText m_label;
  CNameFields m_names;
  PartList m_parts;
  // Mutable: the list marks rows on it through a const item, as on any part. Made on first
  // use by whichever thread filters first, so it is set once atomically; owned by the item.
  mutable std::atomic<CRawItemPart*> m_itemPart{nullptr};
  // Few entries carry a synchronization identifier: it is held apart, and none is null.
  std::unique_ptr<std::vector<BYTE>> m_syncId;
  bool m_extraFlag = false;
  // Set while a decode runs: it took one stamp for all it changes.
  bool m_decoding = false;
  std::uint32_t m_changeStamp = NewEntryStamp();
};
