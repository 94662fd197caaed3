// The tolerant decoder of CRawPhonebookItem.
//
// The item's stream is read whole into the caller's scratch buffer first (sized by what the
// source holds, never by a length field) and then decoded in place through a cursor. A source
// that fails part-way leaves the bytes it delivered and its code at their end: the decode
// meets the failure exactly where a field-by-field read would have, with the same result.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#if defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/CAddressStreamProcessing.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/CPictureStreamProcessing.h"
#include "src/streams/StreamReading.h"

namespace {

// The smallest account record: version and two empty texts.
constexpr DWORD kMinAccountRecord = 12;
// 2 zero bytes and the real part type in front of a chunk run's payload.
constexpr std::size_t kChunkLead = 4;
// A stream is read to its end; its length is bounded only by what a Read count can say.
constexpr std::uint64_t kWholeStream = 0xFFFFFFFFu;

// Copies an even count of bytes, `bytes`, in a few overlapping moves: entry texts are short,
// and a library call costs more than the copy.
inline void CopyEvenBytes(void* to, const void* from, std::size_t bytes) {
  auto* out = static_cast<BYTE*>(to);
  const auto* in = static_cast<const BYTE*>(from);
  const auto move = [&](std::size_t at, auto word) {
    std::memcpy(&word, in + at, sizeof(word));
    std::memcpy(out + at, &word, sizeof(word));
  };
  struct Bytes16 {
    std::uint64_t low;
    std::uint64_t high;
  };
  if (bytes > 32) {
    std::memcpy(out, in, bytes);
  } else if (bytes >= 16) {
    Bytes16 head;
    Bytes16 tail;
    std::memcpy(&head, in, sizeof(head));
    std::memcpy(&tail, in + bytes - sizeof(tail), sizeof(tail));
    std::memcpy(out, &head, sizeof(head));
    std::memcpy(out + bytes - sizeof(tail), &tail, sizeof(tail));
  } else if (bytes >= 8) {
    move(0, std::uint64_t{});
    move(bytes - 8, std::uint64_t{});
  } else if (bytes >= 4) {
    move(0, std::uint32_t{});
    move(bytes - 4, std::uint32_t{});
  } else if (bytes == 2) {
    move(0, std::uint16_t{});
  }
}

// `units` UTF-16LE code units from `data` into `out`.
void DecodeUnits(char16_t* out, const BYTE* data, std::size_t units) {
  if constexpr (std::endian::native == std::endian::little) {
    CopyEvenBytes(out, data, units * sizeof(char16_t));
  } else {
    for (std::size_t i = 0; i < units; ++i) {
      out[i] = static_cast<char16_t>(LoadU16LE(data + 2 * i));
    }
  }
}

// The whole UTF-16LE code units of `bytes` bytes at `data`. May throw std::bad_alloc.
std::u16string UnitsOf(const BYTE* data, std::size_t bytes) {
  std::u16string text(bytes / 2, u'\0');
  DecodeUnits(text.data(), data, text.size());
  return text;
}

// Keeps a number's dialable characters in place (see CNumberPart::Normalize), from `from`
// on; the count kept.
std::size_t KeepDialable(char16_t* number, std::size_t units, std::size_t from = 0) {
  std::size_t kept = from;
  for (std::size_t i = from; i < units; ++i) {
    const char16_t unit = number[i];
    if ((unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'*' || unit == u'#' ||
        unit == u'p' || unit == u'w') {
      number[kept++] = unit;
    } else if (unit == u'P') {
      number[kept++] = u'p';
    } else if (unit == u'W') {
      number[kept++] = u'w';
    }
  }
  return kept;
}

// Not zero unless all four code units in `lanes` are decimal digits: each lane must lie in
// 0x30 to 0x3F, and adding 6 must not carry it into 0x40 (0x3A to 0x3F would). Once the
// first test holds no lane can carry into the next one; when it fails the second does not
// matter.
constexpr std::uint64_t NotFourDigits(std::uint64_t lanes) {
  return ((lanes & 0xFFF0FFF0FFF0FFF0ull) ^ 0x0030003000300030ull) |
         ((lanes + 0x0006000600060006ull) & 0x0040004000400040ull);
}
static_assert(NotFourDigits(0x0039003000350031ull) == 0 && NotFourDigits(0x0039003A00350031ull) != 0 &&
              NotFourDigits(0x0039002F00350031ull) != 0 && NotFourDigits(0x0139003000350031ull) != 0);

// Whether all `count` code units at `number` (UTF-16LE) are decimal digits.
[[gnu::always_inline]] inline bool AllDigits(const BYTE* number, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
    if (count >= 8) {
      // Eight units at once: a lane is a digit when it lies at most 9 above '0' (lanes below
      // '0' wrap around to large values). Groups at 0 and count - 8 cover up to 16 units,
      // which is every usual number; longer ones go on in eights.
      const __m128i zeroUnit = _mm_set1_epi16(0x30);
      const __m128i nine = _mm_set1_epi16(9);
      const auto group = [&](std::size_t at) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(number + 2 * at));
        return _mm_subs_epu16(_mm_sub_epi16(lanes, zeroUnit), nine);
      };
      __m128i found = _mm_or_si128(group(0), group(count - 8));
      for (std::size_t at = 8; at + 8 < count; at += 8) {
        found = _mm_or_si128(found, group(at));
      }
      return _mm_movemask_epi8(_mm_cmpeq_epi16(found, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    if (count >= 4) {
      // Four units at a time; the last group may overlap the one before.
      const auto group = [number](std::size_t at) {
        std::uint64_t lanes;
        std::memcpy(&lanes, number + 2 * at, sizeof(lanes));
        return NotFourDigits(lanes);
      };
      std::uint64_t found = group(0) | group(count - 4);
      for (std::size_t at = 4; at + 4 < count; at += 4) {
        found |= group(at);
      }
      return found == 0;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<char16_t>(LoadU16LE(number + 2 * i) - u'0') > 9) {
      return false;
    }
  }
  return true;
}

// Decodes a number's `units` code units from `data` into `out` and keeps its dialable
// characters; the count kept. Stored numbers are nearly always a leading plus and digits:
// those are only tested, several units at a time without a branch per unit, and anything
// else is rewritten. The test reads the stream's bytes, not the copy: those are in the cache,
// while the copy lies in memory fresh from the heap and reading it back would wait for it.
[[gnu::always_inline]] inline std::size_t DecodeDialable(char16_t* out, const BYTE* data, std::size_t units) {
  DecodeUnits(out, data, units);
  const std::size_t start = (units != 0 && LoadU16LE(data) == u'+') ? 1 : 0;
  // Digits are kept as they are: the filter from the start gives what it would give from the
  // first other character.
  return AllDigits(data + 2 * start, units - start) ? units : KeepDialable(out, units, start);
}

// Gives `part` the text of `bytes` bytes at `data` (only the dialable characters for a
// number): in the item's block when it has room, else as a heap copy. May throw
// std::bad_alloc.
void SetDecodedText(CItemArena* arena, CTextPart& part, const BYTE* data, std::size_t bytes, bool dialable) {
  const std::size_t units = bytes / 2;
  if (units == 0) {
    return;
  }
  if (arena != nullptr) {
    if (char16_t* placed = arena->AllocateUnits(units); placed != nullptr) {
      std::size_t kept = units;
      if (dialable) {
        kept = DecodeDialable(placed, data, units);
      } else {
        DecodeUnits(placed, data, units);
      }
      if (part.BorrowText(*arena, placed, kept)) {
        return;
      }
    }
  }
  std::u16string text = UnitsOf(data, bytes);
  if (dialable) {
    text.resize(KeepDialable(text.data(), text.size()));
  }
  part.SetDecodedText(text);
}

// The decode reads an entry's stream twice (its record headers first, to size the block) and
// then writes the block from end to end: asking for all of their cache lines up front lets
// the memory fetch them side by side instead of one miss after the other, as the record walk
// and the stores reach them. Only hints; they never fault. A common entry takes a few hundred
// bytes; of a larger one only the start is asked for, so that a long picture or text does not
// push out what the cache holds.
constexpr std::size_t kCacheLine = 64;

// A stream of at most this many bytes is decoded into an open block (CItemArena::OpenPrivate)
// given at least kOpenRoomPerStreamByte bytes of room per stream byte: a typical entry takes
// about four. Larger streams (a picture, a long note) are sized first; their blocks may not
// fit a slab, and against their copy the sizing walk costs little.
constexpr std::size_t kOpenStreamLimit = 512;
constexpr std::size_t kOpenRoomPerStreamByte = 8;
// Identifiers reserved for the parts of an entry whose records were not counted; those left
// over are given back.
constexpr DWORD kOpenBlockIds = 32;
constexpr std::size_t kPrefetchLimit = 2048;

inline void PrefetchToRead(const BYTE* from, const BYTE* end) {
  const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(end - from), kPrefetchLimit);
  for (std::size_t at = 0; at < bytes; at += kCacheLine) {
    __builtin_prefetch(from + at, 0, 3);
  }
}

#if defined(__x86_64__)
// Asked once: an x86-64 processor need not know the hint for writing, and one that does not may
// refuse the instruction. (Read before any decode runs; until then the plain hint serves.)
const bool kHasPrefetchForWriting = [] {
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PRFCHW) != 0;
}();
#endif

// For writing: the lines come without other caches keeping a copy (prefetchw where the
// processor has it; an ordinary hint elsewhere).
inline void PrefetchToWrite(const void* from, std::size_t bytes) {
  const auto* start = static_cast<const BYTE*>(from);
  bytes = std::min(bytes, kPrefetchLimit);
#if defined(__x86_64__)
  if (kHasPrefetchForWriting) {
    // Two lines a step: a block is a dozen lines or so, and the loop costs more than the hints.
    std::size_t at = 0;
    for (; at + kCacheLine < bytes; at += 2 * kCacheLine) {
      __asm__ volatile("prefetchw %0\n\tprefetchw %1" : : "m"(start[at]), "m"(start[at + kCacheLine]));
    }
    if (at < bytes) {
      __asm__ volatile("prefetchw %0" : : "m"(start[at]));
    }
    return;
  }
#endif
  for (std::size_t at = 0; at < bytes; at += kCacheLine) {
    __builtin_prefetch(start + at, 1, 3);
  }
}

// How many parts the records from `pos` to `end` will make, and how many bytes of the item's
// block they will take, read from their headers alone. It only sizes the item's arrays and
// block up front, so a count that comes out wrong (a damaged stream) costs a reallocation or
// a heap block later, never a wrong decode.
}  // namespace

struct CRawPhonebookItem::RecordCounts {
  std::size_t parts = 0;
  // Parts within parts (an address's fields): they take identifiers, not places in the list.
  std::size_t subParts = 0;
  std::size_t arenaBytes = 0;
};

namespace {

using RecordCounts = CRawPhonebookItem::RecordCounts;

constexpr std::size_t PartBytes(std::size_t partSize) { return CItemArena::ObjectBytes(partSize); }
constexpr std::size_t TextBytes(std::size_t recordBytes) { return CItemArena::UnitBytes(recordBytes / 2); }

// CRawPhonebookItem::IsNameType as a test of bits: the name types are texts whose low byte
// is below 64.
constexpr std::uint64_t kNameTypeBits = (std::uint64_t{1} << (PBN_TYPE_FIRST_NAME & 0x3F)) |
                                        (std::uint64_t{1} << (PBN_TYPE_LAST_NAME & 0x3F)) |
                                        (std::uint64_t{1} << (PBN_TYPE_MIDDLE_NAME & 0x3F)) |
                                        (std::uint64_t{1} << (PBN_TYPE_NAME_PREFIX & 0x3F)) |
                                        (std::uint64_t{1} << (PBN_TYPE_NAME_SUFFIX & 0x3F));
constexpr bool IsNameText(WORD type) {
  return static_cast<bool>(((type & 0xFFC0) == PBN_FORMAT_TEXT) & (((kNameTypeBits >> (type & 0x3F)) & 1) != 0));
}
constexpr bool NameTextTestIsExact() {
  for (unsigned type = 0; type <= 0xFFFF; ++type) {
    if (IsNameText(static_cast<WORD>(type)) != CRawPhonebookItem::IsNameType(static_cast<WORD>(type))) {
      return false;
    }
  }
  return true;
}
static_assert(NameTextTestIsExact());

RecordCounts CountRecords(const BYTE* pos, const BYTE* end) {
  RecordCounts counts;
  bool timestamps = false;
  while (end - pos >= static_cast<std::ptrdiff_t>(kPartHeaderSize)) {
    const WORD type = LoadU16LE(pos);
    const std::size_t length = LoadU16LE(pos + 2);
    pos += kPartHeaderSize;
    if (static_cast<std::size_t>(end - pos) < length) {
      break;
    }
    pos += length;
    // Numbers and texts first: nearly every record is one (their parts are alike in size).
    // Which of them makes a part is computed, not branched on: names and other texts come in
    // no order a predictor could learn, and a missed guess costs more than the record's sum.
    static_assert(sizeof(CNumberPart) == sizeof(CTextPart));
    if (const WORD format = PbnFormat(type); format == PBN_FORMAT_NUMBER || format == PBN_FORMAT_TEXT) {
      const std::size_t makesPart = IsNameText(type) ? 0 : 1;
      counts.parts += makesPart;
      counts.arenaBytes += TextBytes(length) + makesPart * PartBytes(sizeof(CTextPart));
      continue;
    }
    switch (PbnFormat(type)) {
      case PBN_FORMAT_DATETIME:
        timestamps = true;
        ++counts.parts;
        counts.arenaBytes += PartBytes(sizeof(CTimestampPart));
        break;
      case PBN_FORMAT_DATETIMEEX:
        ++counts.parts;
        counts.arenaBytes += PartBytes(sizeof(CFileTimePart));
        break;
      // The objects of the rarer kinds are counted too, so that one of them met early does
      // not take the room of the numbers after it. What they hold stays on the heap, but for
      // the sub-parts of a plainly written address.
      case PBN_FORMAT_ADDRESS: {
        ++counts.parts;
        counts.arenaBytes += PartBytes(sizeof(CAddressPart));
        if (std::size_t fields = 0, bytes = 0; CAddressPart::MeasurePlainItems(pos - length, pos, fields, bytes)) {
          counts.subParts += fields;
          counts.arenaBytes += bytes;
        }
        break;
      }
      case PBN_FORMAT_PICTURE:
        ++counts.parts;
        counts.arenaBytes += PartBytes(sizeof(CPicturePart));
        break;
      case PBN_FORMAT_UNKNOWN:
        if (type != PBN_TYPE_SYNCUNIQUEID) {
          ++counts.parts;
        }
        break;
      case PBN_FORMAT_EXTRA:
        if (type == PBN_TYPE_EXTRA_ACCOUNT) {
          counts.arenaBytes += PartBytes(sizeof(CAccountPart));
        } else if (type == PBN_TYPE_EXTRA_LASTCHUNK) {
          counts.arenaBytes += PartBytes(sizeof(CPicturePart));
        }
        if (type == PBN_TYPE_EXTRA_MASTERID || type == PBN_TYPE_EXTRA_ACCOUNT ||
            type == PBN_TYPE_EXTRA_LASTCHUNK) {
          ++counts.parts;
        }
        break;
      default:
        break;
    }
  }
  // A time without a number before it brings an empty number along.
  if (timestamps) {
    ++counts.parts;
    counts.arenaBytes += PartBytes(sizeof(CNumberPart));
  }
  return counts;
}

}  // namespace

// Bytes of the item (or of one record) in memory. Reading past them gives the source's
// failure at that point (`errorAtEnd`), or a short count at a clean end, just as reading the
// source itself would.
struct CRawPhonebookItem::ByteCursor {
  const BYTE* pos;
  const BYTE* end;
  DWORD errorAtEnd;
  // A record cursor whose record the stream did not hold whole.
  bool cut = false;

  [[nodiscard]] std::size_t Available() const { return static_cast<std::size_t>(end - pos); }

  // Copies up to `count` bytes; `count` becomes the number copied. (Every decode ends with
  // a read at the end of its bytes: that one copies nothing and makes no library call.)
  [[nodiscard]] DWORD Read(void* out, DWORD& count) {
    const DWORD wanted = count;
    count = static_cast<DWORD>(std::min<std::size_t>(wanted, Available()));
    if (count != 0) {
      std::memcpy(out, pos, count);
    }
    pos += count;
    return count < wanted ? errorAtEnd : 0;
  }
  // A fixed-size field: the common whole case without a library call.
  template <std::size_t N>
  [[nodiscard]] DWORD ReadField(BYTE (&out)[N], DWORD& count) {
    if (Available() >= N) {
      std::memcpy(out, pos, N);
      pos += N;
      count = N;
      return 0;
    }
    count = N;
    return Read(out, count);
  }
  // Up to `length` bytes in place: `data` points at them and `got` says how many there are.
  [[nodiscard]] DWORD Take(std::size_t length, const BYTE*& data, std::size_t& got) {
    data = pos;
    got = std::min(length, Available());
    pos += got;
    return got < length ? errorAtEnd : 0;
  }
  [[nodiscard]] DWORD Skip(DWORD& count) {
    const DWORD wanted = count;
    count = static_cast<DWORD>(std::min<std::size_t>(wanted, Available()));
    pos += count;
    return count < wanted ? errorAtEnd : 0;
  }
  // The next `length` bytes as a cursor of their own; this one moves past them.
  [[nodiscard]] ByteCursor Record(DWORD length) {
    const std::size_t got = std::min<std::size_t>(length, Available());
    ByteCursor record{pos, pos + got, got < length ? errorAtEnd : 0, got < length};
    pos += got;
    return record;
  }
};

struct CRawPhonebookItem::DecodeState {
  // The number that timestamps bind to: the last one decoded.
  const CNumberPart* currentNumber = nullptr;
  // Set by an 0xFE04 record for the record that follows it.
  bool pendingMark = false;
  // The chunks of a long part met so far.
  std::string chunks;
  // Scratch memory of the tagged payload readers (the item's bytes occupy the caller's).
  CMemBuffer walkBuffer;
  // The records of the bytes decoded, counted before the decode began (DecodeNew), or none.
  const RecordCounts* counted = nullptr;
  // Every part of the item was made by DecodeInBlock, so none is modified.
  bool freshPartsOnly = false;
  // The identifiers of the parts of this decode, once the records are counted.
  CRawItemPart::CIdReservation* ids = nullptr;
  // The item's block is open: it has room for the item, nothing was counted.
  bool openBlock = false;
};

// The parts a run of records decoded in the block makes, gathered until the run ends and then
// added to the part list together. The list of an open block (OpenPrivate) has no room yet:
// it is carved once the parts are, at its final size, after them. (A list reserved for a guess
// would leave its unused room in every entry.)
struct CRawPhonebookItem::PartRun {
  static constexpr std::size_t kMaxParts = 16;

  explicit PartRun(PartList& list) noexcept : list(list) {}
  PartRun(const PartRun&) = delete;
  PartRun& operator=(const PartRun&) = delete;
  // Parts not handed to the list (its room could not be had) go with the run.
  ~PartRun() {
    for (std::size_t i = 0; i < count; ++i) {
      std::unique_ptr<CRawItemPart> dropped(parts[i]);
    }
  }

  [[nodiscard]] bool IsFull() const { return count == kMaxParts; }
  void Add(CRawItemPart* part) { parts[count++] = part; }
  // The parts join the list, in the order they were made. May throw std::bad_alloc.
  void Flush() {
    if (count == 0) {
      return;
    }
    list.reserve(list.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
      list.emplace_back(parts[i]);
    }
    count = 0;
  }

  PartList& list;
  std::size_t count = 0;
  CRawItemPart* parts[kMaxParts];
};

DWORD CRawPhonebookItem::ProcessStream(CInputStream& input, CMemBuffer& buffer) {
  NoteChange();
  return DecodeGuarded(input, buffer, nullptr, nullptr);
}

DWORD CRawPhonebookItem::DecodeGuarded(CInputStream& input, CMemBuffer& buffer, ByteCursor* bytes,
                                       const RecordCounts* counted, bool openBlock) {
  // A damaged stream can hold the same fault in every few bytes: one line with its count.
  const CLogRepeats repeats;
  // One stamp stands for everything the decode changes. The blocks the decode made are its
  // own until it ends, however it ends; then the item may go to other threads.
  struct CQuiet {
    CRawPhonebookItem& item;
    explicit CQuiet(CRawPhonebookItem& decoded) : item(decoded) { item.m_decoding = true; }
    ~CQuiet() {
      item.m_decoding = false;
      if (item.m_arena.Get() != nullptr) {
        item.m_arena.Get()->Publish();
      }
      if (item.m_home != nullptr) {
        item.m_home->Publish();
      }
    }
  } quiet(*this);
  try {
    if (bytes != nullptr) {
      ClearFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
      DecodeState state;
      state.counted = counted;
      state.openBlock = openBlock;
      return DecodeBytes(*bytes, state);
    }
    return Decode(input, buffer);
  } catch (const std::bad_alloc&) {
    TraceLog("*: CRawPhonebookItem::ProcessStream() ran out of memory!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("Phonebook", "CPhonebookItem::ProcessStream");
    return ERROR_VOR_UNEXPECTED;
  }
}

CRawPhonebookItem* CRawPhonebookItem::DecodeNew(std::size_t objectSize, ConstructAt construct, DWORD streamId,
                                                CInputStream& input, CMemBuffer& buffer, DWORD& code) {
  // The bytes first, as Decode reads them: in place when the stream lies in memory, else
  // read whole into the buffer.
  DWORD size = 0;
  const BYTE* data = input.PeekInMemory(size);
  const bool inMemory = data != nullptr;
  ByteCursor cursor{data, data + size, 0};
  if (!inMemory) {
    try {
      const BufferRead whole = ReadIntoBuffer(input, buffer, kWholeStream, 0);
      if (whole.outOfMemory) {
        cursor.pos = nullptr;
      } else {
        cursor = ByteCursor{buffer.GetData(), buffer.GetData() + whole.bytesRead, whole.error};
      }
    } catch (const std::bad_alloc&) {
      cursor.pos = nullptr;
    }
  }
  // The item object in front, then what the decode will place: exactly what
  // PrepareForRecords asks a block of its own for.
  CItemArena* block = nullptr;
  RecordCounts counts;
  bool openBlock = false;
  if (cursor.pos != nullptr) {
    PrefetchToRead(cursor.pos, cursor.end);
    // A common entry in a class read takes the rest of the slab and gives back what it did
    // not fill: its records need not be walked twice, once to size the block.
    if (const std::size_t streamBytes = size; inMemory && streamBytes <= kOpenStreamLimit &&
                                              RecordsStart(cursor.pos, cursor.end) != nullptr) {
      block = CItemArena::OpenPrivate(CItemArena::ObjectBytes(objectSize) + kOpenRoomPerStreamByte * streamBytes);
      if (block != nullptr) {
        openBlock = true;
        // The item and its parts at the front; its texts, about as many bytes as the stream,
        // at the back.
        auto* const front = reinterpret_cast<BYTE*>(block);
        PrefetchToWrite(front, CItemArena::BlockBytes(objectSize) + 2 * streamBytes);
        BYTE* const back = front + CItemArena::BlockBytes(0) + block->GetCapacity();
        PrefetchToWrite(back - streamBytes, streamBytes);
      }
    }
    if (block == nullptr) {
      if (const std::size_t contents = ContentBytes(cursor.pos, cursor.end, counts); contents != 0) {
        const std::size_t bytes = CItemArena::ObjectBytes(objectSize) + contents;
        block = CItemArena::CreatePrivate(bytes);
        if (block != nullptr) {
          PrefetchToWrite(block, CItemArena::BlockBytes(bytes));
        }
      }
    }
  }
  CRawPhonebookItem* item = nullptr;
  if (block != nullptr) {
    void* place = block->Allocate(objectSize);
    item = construct(place, streamId);
    item->m_home = block;
    // The decode finds its block made: a second reference, for the contents.
    block->AddRef();
    item->m_arena = CItemArenaRef(block);
  } else {
    void* place = ::operator new(objectSize, std::nothrow);
    if (place == nullptr) {
      code = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    item = construct(place, streamId);
  }
  if (cursor.pos == nullptr) {
    // The buffer could not hold the stream: the empty item, as ProcessStream leaves it.
    TraceLog("*: CRawPhonebookItem::ProcessStream() ran out of memory!!!\n");
    code = ERROR_NOT_ENOUGH_MEMORY;
    return item;
  }
  // A new item: the stamp it was made with is the one no one has seen yet.
  code = item->DecodeGuarded(input, buffer, &cursor, block != nullptr && !openBlock ? &counts : nullptr, openBlock);
  if (openBlock) {
    // The item is still this thread's alone: what the decode left of the room is the slab's
    // again before anything else is carved from it.
    block->Close();
  }
  if (inMemory) {
    DWORD skipped = size;
    if (const DWORD error = input.Skip(skipped); error != 0 && code == 0) {
      code = error;
    }
  }
  return item;
}

DWORD CRawPhonebookItem::Decode(CInputStream& input, CMemBuffer& buffer) {
  ClearFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
  // A stream held in memory is decoded where it lies (nothing decoded refers to it after),
  // and then passed over whole, as reading it to its end would.
  DWORD size = 0;
  if (const BYTE* data = input.PeekInMemory(size); data != nullptr) {
    PrefetchToRead(data, data + size);
    ByteCursor cursor{data, data + size, 0};
    DecodeState state;
    const DWORD result = DecodeBytes(cursor, state);
    DWORD skipped = size;
    if (const DWORD error = input.Skip(skipped); error != 0 && result == 0) {
      return error;
    }
    return result;
  }
  const BufferRead whole = ReadIntoBuffer(input, buffer, kWholeStream, 0);
  if (whole.outOfMemory) {
    throw std::bad_alloc();
  }
  ByteCursor cursor{buffer.GetData(), buffer.GetData() + whole.bytesRead, whole.error};
  DecodeState state;
  return DecodeBytes(cursor, state);
}

DWORD CRawPhonebookItem::DecodeBytes(ByteCursor& input, DecodeState& state) {
  DWORD result = 0;
  state.freshPartsOnly = m_parts.empty();
  // The identifiers of all parts of the entry at once.
  std::optional<CRawItemPart::CIdReservation> ids;
  BYTE field[4];
  DWORD count = sizeof(field);
  if (const DWORD error = input.ReadField(field, count); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return error;
  }
  if (count < sizeof(field)) {
    TraceLog("*: Stream does not contain full index information!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return result;
  }
  m_index = LoadU32LE(field);

  count = sizeof(field);
  if (const DWORD error = input.ReadField(field, count); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return error;
  }
  bool partsFollow = true;
  if (count == 0) {
    partsFollow = false;
  } else if (count < sizeof(field)) {
    TraceLog("*: Stream does not contain full label length!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    partsFollow = false;
  } else {
    const DWORD labelUnits = LoadU32LE(field);
    if (labelUnits > kMaxLabelUnits) {
      TraceLog("*: Stream contains too long label - probably corrupted!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
      return result;
    }
    const BYTE* label = nullptr;
    std::size_t got = 0;
    if (const DWORD error = input.Take(2 * labelUnits, label, got); error != 0) {
      TraceLog("*: Cannot read name from stream, error 0x%08X...\n", error);
      return error;
    }
    const std::size_t units = got / 2;
    state.ids = &ids.emplace(static_cast<DWORD>(PrepareForRecords(units, input.pos, input.end, state)));
    if (const char16_t* placed = PlaceUnits(label, units); placed != nullptr) {
      m_label.Borrow(placed, units);
    } else {
      m_label.Assign(UnitsOf(label, got));
    }
    if (got < 2 * labelUnits) {
      TraceLog("*: Stream does not contain full label!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
    }
  }

  while (partsFollow) {
    // The common records, whole in the stream, straight into the block, up to the next one
    // that is not. The cursor is a local copy meanwhile: every byte copied into the block
    // could otherwise be a store into it, for all the compiler knows.
    if (CItemArena* const arena = m_arena.Get(); arena != nullptr && state.ids != nullptr) {
      const BYTE* pos = input.pos;
      const BYTE* const end = input.end;
      PartRun run(m_parts);
      while (static_cast<std::size_t>(end - pos) >= kPartHeaderSize) {
        const WORD type = LoadU16LE(pos);
        const std::size_t length = LoadU16LE(pos + 2);
        if (static_cast<std::size_t>(end - pos) - kPartHeaderSize < length ||
            !DecodeInBlock(type, pos + kPartHeaderSize, length, *arena, *state.ids, run, state)) {
          break;
        }
        pos += kPartHeaderSize + length;
      }
      input.pos = pos;
      run.Flush();
    }
    BYTE header[2];
    count = sizeof(header);
    if (const DWORD error = input.ReadField(header, count); error != 0) {
      TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
      return error;
    }
    if (count == 0) {
      break;
    }
    if (count < sizeof(header)) {
      TraceLog("*: Stream does not contain full type of item!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
      break;
    }
    const WORD type = LoadU16LE(header);
    count = sizeof(header);
    if (const DWORD error = input.ReadField(header, count); error != 0) {
      TraceLog("*: Cannot read item length, error 0x%08X...\n", error);
      return error;
    }
    if (count < sizeof(header)) {
      TraceLog("*: Stream does not contain full length of item!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
      break;
    }
    const DWORD length = LoadU16LE(header);

    // Every record is decoded from its own bytes, so a record whose value ends early, or one
    // that is dropped half-way, leaves the next record where its length says.
    ByteCursor bytes = input.Record(length);
    state.freshPartsOnly = false;
    const RecordResult record = (type == PBN_TYPE_EXTRA_CHUNK || type == PBN_TYPE_EXTRA_LASTCHUNK)
                                    ? DecodeChunk(bytes, type, length, state)
                                    : DecodeRecord(bytes, type, length, state);
    if (record.code != 0) {
      result = record.code;
    }
    if (record.flow == Flow::kStop) {
      return result;
    }
    if (record.flow == Flow::kEndLoop) {
      break;
    }
  }
  // What SetModified(false) does; parts made by DecodeInBlock are not modified already.
  if (state.freshPartsOnly) {
    if (CRawItemPart* itemPart = m_itemPart.load(std::memory_order_acquire); itemPart != nullptr) {
      itemPart->SetModified(false);
    }
    CClassStream::SetModified(false);
  } else {
    SetModified(false);
  }
  return result;
}

// Inline: it runs for nearly every record, and as a call its entry and exit cost as much as
// a text record's own work.
[[gnu::always_inline]] inline bool CRawPhonebookItem::DecodeInBlock(WORD type, const BYTE* data, std::size_t length,
                                                                   CItemArena& block, CRawItemPart::CIdReservation& ids,
                                                                   PartRun& run, DecodeState& state) {
  CItemArena* const arena = &block;
  const std::size_t free = arena->GetFree();
  switch (PbnFormat(type)) {
    case PBN_FORMAT_NUMBER: {
      // The number type, then the number.
      constexpr std::size_t kPart = CItemArena::ObjectBytes(sizeof(CNumberPart));
      const std::size_t units = (length - 1) / 2;
      if (length == 0 || run.IsFull() || free < kPart + CItemArena::UnitBytes(units)) {
        return false;
      }
      char16_t* text = nullptr;
      std::size_t kept = 0;
      if (units != 0) {
        text = arena->CarveUnits(units);
        kept = DecodeDialable(text, data + 1, units);
      }
      const CRawItemPart::InBlock placed{*arena, state.pendingMark, ids.Take()};
      state.pendingMark = false;
      auto* part = ::new (arena->Carve(kPart)) CNumberPart(this, type, data[0], placed, text, kept);
      run.Add(part);
      state.currentNumber = part;
      return true;
    }
    case PBN_FORMAT_TEXT: {
      const std::size_t units = length / 2;
      if (IsNameText(type)) {
        // A name field is no part, so there is nothing for a pending default mark to mark. A
        // rarer field met first makes its slot in DecodeText.
        CItemText* slot = m_names.Find(type);
        if (slot == nullptr || units == 0 || free < CItemArena::UnitBytes(units)) {
          return false;
        }
        char16_t* text = arena->CarveUnits(units);
        DecodeUnits(text, data, units);
        state.pendingMark = false;
        // As BorrowNameField: an equal text (a name met twice) changes nothing.
        if (std::u16string_view(text, units) != slot->View()) {
          NoteChange();
          slot->Borrow(text, units);
          AddFlags(STREAM_FLAG_MODIFIED);
        }
        return true;
      }
      constexpr std::size_t kPart = CItemArena::ObjectBytes(sizeof(CTextPart));
      if (run.IsFull() || free < kPart + CItemArena::UnitBytes(units)) {
        return false;
      }
      char16_t* text = nullptr;
      if (units != 0) {
        text = arena->CarveUnits(units);
        DecodeUnits(text, data, units);
      }
      const CRawItemPart::InBlock placed{*arena, state.pendingMark, ids.Take()};
      state.pendingMark = false;
      run.Add(::new (arena->Carve(kPart)) CTextPart(this, type, placed, text, units));
      return true;
    }
    case PBN_FORMAT_ADDRESS: {
      // An address written the usual way, with every field its own; it takes no default mark.
      if (run.IsFull()) {
        return false;
      }
      CAddressPart* const part = CAddressPart::MakeDecodedInBlock(this, type, data, data + length, *arena, ids);
      if (part == nullptr) {
        return false;
      }
      state.pendingMark = false;
      run.Add(part);
      return true;
    }
    case PBN_FORMAT_DATETIMEEX: {
      // A value and what follows it, skipped.
      constexpr std::size_t kPart = CItemArena::ObjectBytes(sizeof(CFileTimePart));
      if (length < 8 || run.IsFull() || free < kPart) {
        return false;
      }
      // A time carries no default mark; the record still takes a pending one.
      const CRawItemPart::InBlock placed{*arena, false, ids.Take()};
      state.pendingMark = false;
      run.Add(::new (arena->Carve(kPart)) CFileTimePart(this, type, placed, LoadU64LE(data)));
      return true;
    }
    case PBN_FORMAT_DATETIME: {
      // As a file time. A call-list time binds to the last number; one without a number
      // before it brings an empty number along (DecodeTimestamp does that).
      constexpr std::size_t kPart = CItemArena::ObjectBytes(sizeof(CTimestampPart));
      if (length < 4 || state.currentNumber == nullptr || run.IsFull() || free < kPart) {
        return false;
      }
      const CRawItemPart::InBlock placed{*arena, false, ids.Take()};
      state.pendingMark = false;
      run.Add(::new (arena->Carve(kPart))
                               CTimestampPart(this, type, placed, state.currentNumber, LoadU32LE(data)));
      return true;
    }
    default:
      return false;
  }
}

std::size_t CRawPhonebookItem::PrepareForRecords(std::size_t labelUnits, const BYTE* pos, const BYTE* end,
                                                 const DecodeState& state) {
  if (state.openBlock) {
    // The parts come first and the list after them, from the block (PartRun). Identifiers
    // left over are given back when the reservation ends.
    m_parts = PartList(PartList::allocator_type(m_arena.Get()));
    return kOpenBlockIds;
  }
  const RecordCounts counts = state.counted != nullptr ? *state.counted : CountRecords(pos, end);
  const std::size_t partCount = m_parts.size() + counts.parts;
  const std::size_t bytes = BlockBytes(labelUnits, counts.arenaBytes, partCount);
  // An item without parts whose block has room for all of it keeps it (DecodeNew made it
  // for this decode): nothing in a block is ever freed, so what lies in it stays valid.
  if (m_parts.empty() && m_arena.Get() != nullptr && m_arena.Get()->GetFree() >= bytes) {
    try {
      PartList parts{PartList::allocator_type(m_arena.Get())};
      parts.reserve(partCount);
      m_parts = std::move(parts);
    } catch (const std::bad_alloc&) {
      // Not fatal: the part that finds no room reports it where it is added.
    }
    return counts.parts + counts.subParts;
  }
  // Without a block (no room for one) every value goes to the heap instead.
  CItemArenaRef arena(CItemArena::CreatePrivate(bytes));
  if (arena.Get() != nullptr) {
    PrefetchToWrite(arena.Get(), CItemArena::BlockBytes(bytes));
  }
  // A decode into an item that still holds texts (one not freed first) replaces its block:
  // what lies in the old one is copied out before the item lets it go. Parts in it hold
  // references of their own.
  if (m_arena.Get() != nullptr) {
    m_label.MakeOwned();
    for (const WORD type : CNameFields::kTypes) {
      if (CItemText* name = m_names.Find(type); name != nullptr) {
        name->MakeOwned();
      }
    }
  }
  // The list moves into the new block at its final size: grown one by one it would take
  // several blocks, and it must not stay in an old block that goes.
  try {
    PartList parts{PartList::allocator_type(arena.Get())};
    parts.reserve(partCount);
    std::move(m_parts.begin(), m_parts.end(), std::back_inserter(parts));
    m_parts = std::move(parts);
  } catch (const std::bad_alloc&) {
    // Not fatal here: the part that finds no room reports it where it is added. The list
    // then stays where it is, so the old block must stay too.
    if (m_arena.Get() != nullptr && m_parts.get_allocator().GetArena() == m_arena.Get()) {
      return counts.parts + counts.subParts;
    }
  }
  m_arena = std::move(arena);
  return counts.parts + counts.subParts;
}

std::size_t CRawPhonebookItem::BlockBytes(std::size_t labelUnits, std::size_t recordBytes, std::size_t partCount) {
  return CItemArena::UnitBytes(labelUnits) + recordBytes +
         CItemArena::ObjectBytes(partCount * sizeof(PartList::value_type));
}

const BYTE* CRawPhonebookItem::RecordsStart(const BYTE* pos, const BYTE* end) {
  // The index and the label length, read as DecodeBytes reads them.
  constexpr std::size_t kHead = 8;
  if (end - pos < static_cast<std::ptrdiff_t>(kHead)) {
    return nullptr;
  }
  const std::size_t labelUnits = LoadU32LE(pos + 4);
  if (labelUnits > kMaxLabelUnits || static_cast<std::size_t>(end - pos) - kHead < 2 * labelUnits) {
    return nullptr;
  }
  return pos + kHead + 2 * labelUnits;
}

std::size_t CRawPhonebookItem::ContentBytes(const BYTE* pos, const BYTE* end, RecordCounts& counts) {
  // A stream that would stop the decode before its records makes no block here.
  const BYTE* const records = RecordsStart(pos, end);
  if (records == nullptr) {
    return 0;
  }
  counts = CountRecords(records, end);
  return BlockBytes(LoadU32LE(pos + 4), counts.arenaBytes, counts.parts);
}

inline const char16_t* CRawPhonebookItem::PlaceUnits(const BYTE* data, std::size_t units) {
  if (units == 0 || m_arena.Get() == nullptr) {
    return nullptr;
  }
  char16_t* placed = m_arena.Get()->AllocateUnits(units);
  if (placed != nullptr) {
    DecodeUnits(placed, data, units);
  }
  return placed;
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeChunk(ByteCursor& record, WORD type,
                                                               DWORD length, DecodeState& state) {
  const BYTE* chunk = nullptr;
  std::size_t got = 0;
  if (const DWORD error = record.Take(length, chunk, got); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (got < length) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kEndLoop};
  }
  state.chunks.append(reinterpret_cast<const char*>(chunk), got);
  if (type == PBN_TYPE_EXTRA_CHUNK) {
    return {};
  }

  // The run is complete: it must start with 2 zero bytes and the type of a picture.
  std::string joined;
  joined.swap(state.chunks);
  if (joined.size() < kChunkLead) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kEndLoop};
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(joined.data());
  const WORD lead = LoadU16LE(bytes);
  const WORD realType = LoadU16LE(bytes + 2);
  if (lead != 0 || PbnFormat(realType) != PBN_FORMAT_PICTURE) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kEndLoop};
  }
  ByteCursor payload{bytes + kChunkLead, bytes + joined.size(), 0};
  return DecodeRecord(payload, realType, static_cast<DWORD>(joined.size() - kChunkLead), state);
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeRecord(ByteCursor& record, WORD type,
                                                                DWORD length, DecodeState& state) {
  const bool mark = state.pendingMark;
  state.pendingMark = false;

  RecordResult result;
  switch (PbnFormat(type)) {
    case PBN_FORMAT_NUMBER:
      result = DecodeNumber(record, type, length, state, mark);
      break;
    case PBN_FORMAT_TEXT:
      result = DecodeText(record, type, length, mark);
      break;
    case PBN_FORMAT_DATETIME:
      result = DecodeTimestamp(record, type, length, state);
      break;
    case PBN_FORMAT_DATETIMEEX:
      result = DecodeFileTime(record, type, length);
      break;
    case PBN_FORMAT_ADDRESS:
      result = DecodeAddress(record, type, state);
      break;
    case PBN_FORMAT_PICTURE:
      result = DecodePicture(record, type, state);
      break;
    case PBN_FORMAT_EXTRA:
      result = DecodeExtra(record, type, length, state);
      break;
    case PBN_FORMAT_UNKNOWN:
      result = DecodeBLOB(record, type, length);
      break;
    default:
      AddFlags(STREAM_FLAG_UNKNOWN);
      TraceLog("*: Unhandled item format: 0x%04X\n", PbnFormat(type));
      result = SkipRest(record, length, 0);
      break;
  }
  if (result.flow != Flow::kContinue) {
    return result;
  }
  // What the value left of the record is passed over. A record the stream did not hold
  // whole is damage even when its value happened to end cleanly (a tagged payload cut
  // between two items), and a source that failed inside it stops the decode.
  if (record.cut) {
    if (record.errorAtEnd != 0) {
      TraceLog("*: Unable to skip unknown data, error 0x%08X...\n", record.errorAtEnd);
      return {record.errorAtEnd, Flow::kStop};
    }
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  return result;
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::SkipRest(ByteCursor& input, DWORD count,
                                                            DWORD code) {
  DWORD skipped = count;
  if (const DWORD error = input.Skip(skipped); error != 0) {
    TraceLog("*: Unable to skip unknown data, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (skipped < count) {
    TraceLog("*: Unknown data has not been fully skipped!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {code, Flow::kStop};
  }
  return {code, Flow::kContinue};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeNumber(ByteCursor& input, WORD type,
                                                                DWORD length, DecodeState& state,
                                                                bool mark) {
  if (length == 0) {
    TraceLog("*: Number item part must be at least 1 byte long!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {};
  }
  BYTE numberType[1];
  DWORD count = 1;
  if (const DWORD error = input.ReadField(numberType, count); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (count == 0) {
    TraceLog("*: Stream does not contain phone number type!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kStop};
  }
  const BYTE* text = nullptr;
  std::size_t got = 0;
  if (const DWORD error = input.Take(length - 1, text, got); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (got < length - 1) {
    TraceLog("*: Stream does not contain full phone number!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  CNumberPart* part = nullptr;
  try {
    std::unique_ptr<CNumberPart> number =
        CRawItemPart::Make<CNumberPart>(m_arena.Get(), this, type, numberType[0]);
    SetDecodedText(m_arena.Get(), *number, text, got, true);
    part = static_cast<CNumberPart*>(Append(std::move(number)));
  } catch (const std::bad_alloc&) {
    TraceLog("*: Cannot allocate buffer for phonebook item!!!\n");
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (part == nullptr) {
    const DWORD error = GetLastError();
    TraceLog("*: Unable to add phone number into item, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  state.currentNumber = part;
  if (mark) {
    part->SetDefaultMark(true);
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeText(ByteCursor& input, WORD type,
                                                              DWORD length, bool mark) {
  const BYTE* bytes = nullptr;
  std::size_t got = 0;
  if (const DWORD error = input.Take(length, bytes, got); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (got < length) {
    TraceLog("*: Stream does not contain full text part!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  CRawItemPart* part = nullptr;
  try {
    if (IsNameType(type)) {
      // A name field is no part, so there is nothing for a pending default mark to mark.
      const std::size_t units = got / 2;
      if (const char16_t* placed = PlaceUnits(bytes, units); placed != nullptr) {
        BorrowNameField(type, placed, units);
        return {};
      }
      return {SetNameField(type, UnitsOf(bytes, got)), Flow::kContinue};
    }
    std::unique_ptr<CTextPart> text = CRawItemPart::Make<CTextPart>(m_arena.Get(), this, type);
    SetDecodedText(m_arena.Get(), *text, bytes, got, false);
    part = Append(std::move(text));
  } catch (const std::bad_alloc&) {
    TraceLog("*: Cannot allocate buffer for phonebook text part!!!\n");
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (part == nullptr) {
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (mark) {
    part->SetDefaultMark(true);
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeTimestamp(ByteCursor& input, WORD type,
                                                                   DWORD length, DecodeState& state) {
  constexpr DWORD kValueSize = 4;
  if (length < kValueSize) {
    TraceLog("*: Timestamp item part must be at least sizeof(time_t) byte long!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return SkipRest(input, length, 0);
  }
  if (state.currentNumber == nullptr) {
    // A call-list time always belongs to a number; an entry without one gets an empty number.
    state.currentNumber = AddNumberPart(PBN_TYPE_NUMBER, std::u16string_view(), kDefaultNumberType);
    if (state.currentNumber == nullptr) {
      const DWORD error = GetLastError();
      TraceLog("*: Unable to create empty phone number item part, error 0x%08X...\n", error);
      return SkipRest(input, length, error);
    }
  }
  BYTE value[kValueSize];
  DWORD count = sizeof(value);
  if (const DWORD error = input.ReadField(value, count); error != 0) {
    TraceLog("*: Cannot read timestamp from stream, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (count < sizeof(value)) {
    TraceLog("*: Stream does not contain full timestamp!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kStop};
  }
  if (AddTimestampPart(type, state.currentNumber, LoadU32LE(value)) == nullptr) {
    return SkipRest(input, length - kValueSize, GetLastError());
  }
  return SkipRest(input, length - kValueSize, 0);
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeFileTime(ByteCursor& input, WORD type,
                                                                  DWORD length) {
  constexpr DWORD kValueSize = 8;
  if (length < kValueSize) {
    TraceLog("*: File time item part must be at least sizeof(FILETIME) long!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return SkipRest(input, length, 0);
  }
  BYTE value[kValueSize];
  DWORD count = sizeof(value);
  if (const DWORD error = input.ReadField(value, count); error != 0) {
    TraceLog("*: Unable to read file time, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (count < sizeof(value)) {
    TraceLog("*: Stream does not contain full file time!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kStop};
  }
  if (AddFileTimePart(type, LoadU64LE(value)) == nullptr) {
    return SkipRest(input, length - kValueSize, GetLastError());
  }
  return SkipRest(input, length - kValueSize, 0);
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeAddress(ByteCursor& input, WORD type,
                                                                 DecodeState& state) {
  CAddressPart* part = AddAddressPart(type);
  if (part == nullptr) {
    const DWORD error = GetLastError();
    TraceLog("*: Unable to add address part, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  if (DWORD result = 0; part->AddPlainItems(input.pos, input.end, result)) {
    input.pos = input.end;
    if (result != 0) {
      TraceLog("*: Unable to process address stream, error 0x%08X...\n", result);
      return {result, Flow::kContinue};
    }
    return {};
  }
  CInputMemStream payload(input.pos, static_cast<DWORD>(input.Available()));
  input.pos = input.end;
  CAddressStreamProcessing processing(*part);
  DWORD walkFlags = 0;
  const DWORD error = processing.ProcessSubStream(payload, walkFlags, state.walkBuffer);
  // Unknown address items are common and not worth a mark, but a text cut short is damage
  // the user must see before the item is written back.
  AddFlags(walkFlags & STREAM_FLAG_DAMAGED);
  if (error != 0) {
    TraceLog("*: Unable to process address stream, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodePicture(ByteCursor& input, WORD type,
                                                                 DecodeState& state) {
  CPicturePart* part = AddPicturePart(type);
  if (part == nullptr) {
    const DWORD error = GetLastError();
    TraceLog("*: Unable to add picture part, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  CInputMemStream payload(input.pos, static_cast<DWORD>(input.Available()));
  input.pos = input.end;
  CPictureStreamProcessing processing(*part);
  DWORD walkFlags = 0;
  const DWORD error = processing.ProcessSubStream(payload, walkFlags, state.walkBuffer);
  AddFlags(walkFlags);
  if (error != 0) {
    TraceLog("*: Unable to process picture stream, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeExtra(ByteCursor& input, WORD type,
                                                               DWORD length, DecodeState& state) {
  switch (type) {
    case PBN_TYPE_EXTRA_DEFAULTMODE: {
      if (length < 4) {
        AddFlags(STREAM_FLAG_DAMAGED);
        return SkipRest(input, length, 0);
      }
      BYTE value[4];
      DWORD count = sizeof(value);
      DWORD code = input.ReadField(value, count);
      if (code != 0) {
        TraceLog("Cannot read dwrod value, error 0x%08X", code);
      } else if (count < sizeof(value)) {
        TraceLog("Unable to read full length of dword");
        code = ERROR_VOR_GENERIC;
      } else {
        m_defaultNumberMode = LoadU32LE(value);
      }
      return SkipRest(input, length - 4, code);
    }
    case PBN_TYPE_EXTRA_DEFAULTMARK:
      state.pendingMark = true;
      return SkipRest(input, length, 0);
    case PBN_TYPE_EXTRA_FLAG:
      m_extraFlag = true;
      return SkipRest(input, length, 0);
    case PBN_TYPE_EXTRA_MASTERID:
    case PBN_TYPE_EXTRA_ACCOUNT:
      return DecodeBLOB(input, type, length);
    default:
      return SkipRest(input, length, 0);
  }
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeBLOB(ByteCursor& input, WORD type,
                                                              DWORD length) {
  if (type == PBN_TYPE_EXTRA_ACCOUNT && length >= kMinAccountRecord) {
    return DecodeAccount(input);
  }
  const BYTE* bytes = nullptr;
  std::size_t got = 0;
  if (const DWORD error = input.Take(length, bytes, got); error != 0) {
    TraceLog("*: Cannot read BLOB from data source, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (got < length) {
    TraceLog("*: Stream does not contain full BLOB part!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  if (const DWORD error = AddBLOBPart(type, bytes, static_cast<DWORD>(got)); error != 0) {
    TraceLog("*: Unable to add BLOB part, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeAccount(ByteCursor& input) {
  // Fields are read in order from the record's own bytes: a byte count that runs past the
  // record only makes its text short (and the record damaged); it never reaches the records
  // after it, and nothing is sized by it.
  bool complete = true;
  DWORD readError = 0;
  auto readDword = [&](DWORD& value) {
    if (!complete) {
      return false;
    }
    BYTE bytes[4];
    DWORD count = sizeof(bytes);
    readError = input.ReadField(bytes, count);
    if (readError != 0 || count < sizeof(bytes)) {
      complete = false;
      return false;
    }
    value = LoadU32LE(bytes);
    return true;
  };
  auto readText = [&](std::u16string& text) {
    DWORD byteCount = 0;
    if (!readDword(byteCount)) {
      return;
    }
    const BYTE* bytes = nullptr;
    std::size_t got = 0;
    readError = input.Take(byteCount, bytes, got);
    text = UnitsOf(bytes, got);
    if (readError != 0 || got < byteCount) {
      complete = false;
    }
  };

  DWORD version = 0;
  std::u16string text1;
  std::u16string text2;
  std::u16string text3;
  std::u16string text4;
  DWORD flag = 1;
  if (readDword(version)) {
    readText(text1);
    readText(text2);
    if (version >= 1) {
      readText(text3);
    }
    if (version >= 2) {
      readDword(flag);
    }
    if (version >= 3) {
      readText(text4);
    }
  }
  if (readError != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", readError);
    return {readError, Flow::kStop};
  }
  if (!complete) {
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  if (AddAccountPart(text1, text2, text3, text4, flag != 0) == nullptr) {
    return {GetLastError(), Flow::kContinue};
  }
  return {};
}
