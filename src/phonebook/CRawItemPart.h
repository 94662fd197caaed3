// A typed value of a phonebook item: everything an item holds besides its index, label and
// name fields. A part knows its value, encodes itself as one record of the item stream
// (2-byte type, 2-byte length N, N data bytes), knows the size of that record, and gives the
// texts of the phonebook list's columns (0 index, 1 name, 2 value, 3 detail).
//
// A plain CRawItemPart has no value; the item's own item part (type PBN_TYPE_EMPTY) is one.
// Parts are owned by their item; the owner and origin pointers are not owned.
//
// A part lives on the heap or in the shared block of a decoded item (CItemArena); Make places
// it. Either way it is deleted with delete (a std::unique_ptr), which gives back what it holds.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/win/WinTypes.h"
#include "src/phonebook/CItemArena.h"
#include "src/phonebook/IStringResources.h"
#include "src/streams/COutputStream.h"

class CRawPhonebookItem;

// Part flags. The list sets and reads the first two; the third is the modified state.
inline constexpr DWORD PART_FLAG_CONTINUATION = 0x1;  // a further row of the same item
inline constexpr DWORD PART_FLAG_ODD_GROUP = 0x2;     // the item's rows are an odd group
inline constexpr DWORD PART_FLAG_MODIFIED = 0x8;

// Size of a record header (type and length).
inline constexpr DWORD kPartHeaderSize = 4;
// The largest data a record can hold: its length field has 16 bits.
inline constexpr DWORD kMaxPartDataSize = 0xFFFF;

// Column numbers of the phonebook list.
inline constexpr int PART_COLUMN_INDEX = 0;
inline constexpr int PART_COLUMN_NAME = 1;
inline constexpr int PART_COLUMN_VALUE = 2;
inline constexpr int PART_COLUMN_DETAIL = 3;

class CRawItemPart {
public:
  // Takes the next unique identifier of the process (the first part made gets 1).
  CRawItemPart(CRawPhonebookItem* owner, WORD type);

  // Where a decoder constructs a part: in `arena`, at memory carved from it, with the default
  // mark the record before it set. Such a part holds a reference to the block, and it is not
  // modified: a decoded value is no change.
  // The decoder takes the identifier (CIdReservation::Take) before it constructs the part.
  struct InBlock {
    CItemArena& arena;
    bool defaultMark;
    DWORD uniqueId;
  };
  CRawItemPart(CRawPhonebookItem* owner, WORD type, InBlock placed) noexcept
      : m_owner(owner),
        m_arena(&placed.arena),
        m_uniqueId(placed.uniqueId),
        m_type(type),
        m_defaultMark(placed.defaultMark),
        m_inArena(true) {
    placed.arena.AddRef();
  }
  virtual ~CRawItemPart() = default;
  CRawItemPart(const CRawItemPart&) = delete;
  CRawItemPart& operator=(const CRawItemPart&) = delete;

  // Destroys the part and gives back its memory: to the heap, or nothing for a part placed
  // in a block, whose reference it then drops.
  static void operator delete(CRawItemPart* part, std::destroying_delete_t) noexcept;

  // Makes a part in `arena` when one is given and has room, on the heap otherwise. A part
  // placed in the block holds a reference to it. May throw what the part's constructor
  // throws, and std::bad_alloc.
  template <typename TPart, typename... TArgs>
  [[nodiscard]] static std::unique_ptr<TPart> Make(CItemArena* arena, TArgs&&... args) {
    static_assert(alignof(TPart) <= CItemArena::kAlignment);
    if (arena != nullptr) {
      if (void* place = arena->Allocate(sizeof(TPart)); place != nullptr) {
        std::unique_ptr<TPart> part(::new (place) TPart(std::forward<TArgs>(args)...));
        part->m_inArena = true;
        part->HoldArena(*arena);
        return part;
      }
    }
    return std::make_unique<TPart>(std::forward<TArgs>(args)...);
  }

  // Releases the value; 0 or the code of what failed.
  virtual DWORD Free();
  // The text of a list column. Columns 0 and 1 show the owning item's index and display name
  // (empty on a continuation row), 2 and 3 "------" unless a part kind says otherwise. A column
  // outside 0 to 3 logs "Invalid index requested: %d" and yields an empty text. Every run of
  // control characters becomes one space, so a value cannot break a list row.
  virtual void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const;
  // The value as text; empty for a part without one.
  [[nodiscard]] virtual std::u16string GetValue() const;
  // Bytes of the part's record; always what CreateStream writes.
  [[nodiscard]] virtual DWORD GetStreamSize() const;
  // Writes the record. Returns the first write error; nothing more is written after it.
  [[nodiscard]] virtual DWORD CreateStream(COutputStream& output) const;
  [[nodiscard]] virtual bool IsEmpty() const;
  // One trace line describing the part.
  virtual void Dump() const;
  virtual void SetModified(bool modified);

  [[nodiscard]] bool IsModified() const { return (m_flags & PART_FLAG_MODIFIED) != 0; }

  [[nodiscard]] DWORD GetUniqueId() const { return m_uniqueId; }
  // Only for copies that take over their source's identity (CRawPhonebookItem::CopyFrom).
  void SetUniqueId(DWORD uniqueId) { m_uniqueId = uniqueId; }

  [[nodiscard]] DWORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD flags) { m_flags = flags; }
  void AddFlags(DWORD flags) { m_flags |= flags; }
  void ClearFlags(DWORD flags) { m_flags &= ~flags; }

  [[nodiscard]] WORD GetType() const { return m_type; }
  [[nodiscard]] WORD GetFormat() const { return static_cast<WORD>(m_type & 0xFF00); }
  // Changes the type; a different type marks the part modified.
  void SetType(WORD type);

  // Set by a 0xFE04 record in front of the part; what it means is the item's business
  // (CRawPhonebookItem::IsDefaultPart).
  [[nodiscard]] bool GetDefaultMark() const { return m_defaultMark; }
  void SetDefaultMark(bool mark);

  // The part this one was copied from, or none. Valid only while that part lives.
  [[nodiscard]] const CRawItemPart* GetOrigin() const { return m_origin; }
  void SetOrigin(const CRawItemPart* origin) { m_origin = origin; }

  [[nodiscard]] CRawPhonebookItem* GetOwner() const { return m_owner; }
  // Moves the part (and what it holds) to another item; the item does this when it takes
  // a part over.
  virtual void SetOwner(CRawPhonebookItem* owner) { m_owner = owner; }

  // The next value of the process-wide part identifier counter (atomic).
  [[nodiscard]] static DWORD NextUniqueId();

  // While it lives, the parts this thread makes take their identifiers from a run of `count`
  // (a decoder knows how many parts an entry holds). The runs come from a larger one the
  // thread takes from the counter in one step now and then, so decoding a phonebook does not
  // touch the shared counter per entry. What is left of a run when it ends goes to the
  // thread's next run, or is skipped when a run inside it took more from the bank meanwhile;
  // the identifiers stay unique in the process, but parts decoded on different threads no
  // longer number in the order they were made.
  class CIdReservation {
  public:
    explicit CIdReservation(DWORD count) noexcept;
    ~CIdReservation();
    CIdReservation(const CIdReservation&) = delete;
    CIdReservation& operator=(const CIdReservation&) = delete;

    // The identifier the next part made on this thread would take: from the run while it
    // lasts, then from the counter. For a decoder constructing parts itself (InBlock).
    [[nodiscard]] DWORD Take() noexcept { return m_next != m_end ? m_next++ : NextUniqueId(); }

  private:
    friend class CRawItemPart;
    // The run still to hand out: [m_next, m_end).
    DWORD m_next = 0;
    DWORD m_end = 0;
    // The reservation this one stands in for while it lives, if any.
    CIdReservation* m_outer = nullptr;
  };

protected:
  // The block the part holds (HoldArena), or none.
  [[nodiscard]] CItemArena* GetHeldArena() const { return m_arena; }
  // Keeps `arena` alive for as long as the part lives, so the part may refer to memory in it
  // (a text). A part holds one block at most: false, and nothing held, when it holds another.
  bool HoldArena(CItemArena& arena) noexcept {
    if (m_arena == &arena) {
      return true;
    }
    if (m_arena != nullptr) {
      return false;
    }
    arena.AddRef();
    m_arena = &arena;
    return true;
  }

  // Writes the record header: the type and GetStreamSize() - 4 as the 16-bit length. A record
  // whose data do not fit 16 bits is refused with 635 before anything is written, because a
  // wrapped length would make every later record of the item unreadable.
  [[nodiscard]] DWORD WriteHeader(COutputStream& output) const;
  // The base texts of columns 0 to 3 (before folding); false for a column outside them.
  bool GetBaseColumnText(int column, std::u16string& text) const;

private:
  // Pointers first and the narrow fields packed behind them: a decoded phonebook holds
  // hundreds of thousands of parts, and every part starts with this layout.
  CRawPhonebookItem* m_owner;
  const CRawItemPart* m_origin = nullptr;
  // The block the part holds a reference to, or none.
  CItemArena* m_arena = nullptr;
  DWORD m_uniqueId;
  DWORD m_flags = 0;
  WORD m_type;
  // Whole bytes, not bit-fields: setting a bit-field reads its byte first, and a decode
  // builds parts in memory fresh from the heap, where that read waits for the cache line.
  bool m_defaultMark = false;
  // The part itself lies in m_arena.
  bool m_inArena = false;

protected:
  // One byte a part kind may keep a small value of its own in (the number part's number
  // type). Declared last so that it fills the padding after the type and the mark: a derived
  // part whose own member would otherwise spill into a larger heap block stays in the
  // smaller one.
  BYTE m_kindByte = 0;
};
