#include "src/phonebook/CRawItemPart.h"

#include <atomic>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/PartColumnText.h"
#include "src/streams/ByteOrder.h"

namespace {

// Constant-initialised, so no static constructor runs for it.
std::atomic<DWORD> g_lastUniqueId{0};

// The run of identifiers reserved for the entry this thread decodes, if any.
thread_local CRawItemPart::CIdReservation* t_reservation = nullptr;
// Identifiers this thread took from the counter for the entries it decodes next, so that a
// decode does not touch the shared counter once per entry: [next, end).
thread_local DWORD t_nextBanked = 0;
thread_local DWORD t_endBanked = 0;
// How many identifiers a thread takes at once for its decodes.
constexpr DWORD kBankedIds = 1024;

}  // namespace

DWORD CRawItemPart::NextUniqueId() {
  if (CIdReservation* run = t_reservation; run != nullptr && run->m_next != run->m_end) {
    return run->m_next++;
  }
  return g_lastUniqueId.fetch_add(1, std::memory_order_relaxed) + 1;
}

CRawItemPart::CIdReservation::CIdReservation(DWORD count) noexcept : m_outer(t_reservation) {
  t_reservation = this;
  // A run that would wrap the counter is not taken; the parts then count one by one.
  if (count == 0 || count >= 0x10000) {
    return;
  }
  if (t_endBanked - t_nextBanked < count) {
    const DWORD taken = count > kBankedIds ? count : kBankedIds;
    const DWORD first = g_lastUniqueId.fetch_add(taken, std::memory_order_relaxed) + 1;
    // A bank that would wrap the counter is not kept; this run is then taken alone.
    if (first > first + taken) {
      t_nextBanked = t_endBanked = 0;
      return;
    }
    t_nextBanked = first;
    t_endBanked = first + taken;
  }
  m_next = t_nextBanked;
  m_end = t_nextBanked + count;
  t_nextBanked = m_end;
}

// What is left of the run goes back to the bank when nothing was taken from the bank since,
// so that a run reserved for more parts than came leaves no gap; otherwise it is skipped.
CRawItemPart::CIdReservation::~CIdReservation() {
  t_reservation = m_outer;
  if (m_next != m_end && t_nextBanked == m_end) {
    t_nextBanked = m_next;
  }
}

CRawItemPart::CRawItemPart(CRawPhonebookItem* owner, WORD type)
    : m_owner(owner), m_uniqueId(NextUniqueId()), m_type(type) {}

void CRawItemPart::operator delete(CRawItemPart* part, std::destroying_delete_t) noexcept {
  CItemArena* const arena = part->m_arena;
  const bool inArena = part->m_inArena;
  part->~CRawItemPart();
  if (!inArena) {
    ::operator delete(static_cast<void*>(part));
  }
  if (arena != nullptr) {
    arena->Release();
  }
}

DWORD CRawItemPart::Free() { return 0; }

bool CRawItemPart::GetBaseColumnText(int column, std::u16string& text) const {
  switch (column) {
    case PART_COLUMN_INDEX:
      if ((m_flags & PART_FLAG_CONTINUATION) != 0 || m_owner == nullptr) {
        text.clear();
        return true;
      }
      {
        // The index prints as a signed number, so an item without one shows -1.
        const std::string digits = std::to_string(static_cast<LONG>(m_owner->GetIndex()));
        text.assign(digits.begin(), digits.end());
      }
      return true;
    case PART_COLUMN_NAME:
      if ((m_flags & PART_FLAG_CONTINUATION) != 0 || m_owner == nullptr) {
        text.clear();
        return true;
      }
      text = m_owner->GetDisplayName();
      return true;
    case PART_COLUMN_VALUE:
    case PART_COLUMN_DETAIL:
      text = u"------";
      return true;
    default:
      TraceLog("Invalid index requested: %d", column);
      text.clear();
      return false;
  }
}

void CRawItemPart::GetColumnText(int column, std::u16string& text,
                                 const IStringResources& strings) const {
  (void)strings;
  if (GetBaseColumnText(column, text)) {
    FoldControlCharacters(text);
  }
}

std::u16string CRawItemPart::GetValue() const { return std::u16string(); }

DWORD CRawItemPart::GetStreamSize() const { return kPartHeaderSize; }

DWORD CRawItemPart::WriteHeader(COutputStream& output) const {
  const DWORD size = GetStreamSize();
  if (size < kPartHeaderSize || size - kPartHeaderSize > kMaxPartDataSize) {
    TraceLog("*: Item part 0x%04X needs %u bytes, more than a record can hold!!!\n", m_type, size);
    return ERROR_VOR_GENERIC;
  }
  BYTE type[2];
  StoreU16LE(type, m_type);
  if (const DWORD error = output.Write(type, sizeof(type)); error != 0) {
    TraceLog("*: Unable to write item part type, error 0x%08X...\n", error);
    return error;
  }
  BYTE length[2];
  StoreU16LE(length, static_cast<WORD>(size - kPartHeaderSize));
  if (const DWORD error = output.Write(length, sizeof(length)); error != 0) {
    TraceLog("*: Unable to write size of item part type, error 0x%08X...\n", error);
    return error;
  }
  return 0;
}

DWORD CRawItemPart::CreateStream(COutputStream& output) const { return WriteHeader(output); }

bool CRawItemPart::IsEmpty() const { return GetValue().empty(); }

void CRawItemPart::Dump() const { TraceLog("    0x%04X item part", m_type); }

void CRawItemPart::SetDefaultMark(bool mark) {
  if (mark == m_defaultMark) {
    return;
  }
  // Which row comes first depends on it.
  if (m_owner != nullptr) {
    m_owner->NoteChange();
  }
  m_defaultMark = mark;
}

void CRawItemPart::SetModified(bool modified) {
  if (modified) {
    // Every change of a value marks its part modified: that is where the item learns of it.
    if (m_owner != nullptr) {
      m_owner->NoteChange();
    }
    m_flags |= PART_FLAG_MODIFIED;
  } else {
    m_flags &= ~PART_FLAG_MODIFIED;
  }
}

void CRawItemPart::SetType(WORD type) {
  if (type == m_type) {
    return;
  }
  m_type = type;
  SetModified(true);
}
