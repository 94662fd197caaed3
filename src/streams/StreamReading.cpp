#include "src/streams/StreamReading.h"

#include <algorithm>
#include <new>

#include "src/streams/ByteOrder.h"

namespace {

// Growth step for sources that cannot tell how much they hold.
constexpr std::size_t kFirstGrowth = 64 * 1024;
// Largest single Read request; keeps every count within 32 bits.
constexpr std::uint64_t kMaxRequest = 0x40000000u;

}  // namespace

namespace {

// Calls step(done, piece) with piece = what is still wanted until the count is reached or a
// step delivers nothing; step sets piece to what it delivered. A source may report more than
// was asked: only the asked part counts.
template <typename Step>
DWORD Repeat(DWORD& count, Step&& step) {
  const DWORD wanted = count;
  DWORD total = 0;
  while (total < wanted) {
    DWORD piece = wanted - total;
    const DWORD error = step(total, piece);
    if (error != 0) {
      count = total;
      return error;
    }
    if (piece == 0) {
      break;
    }
    total += std::min(piece, wanted - total);
  }
  count = total;
  return 0;
}

}  // namespace

DWORD ReadFull(CInputStream& input, void* buffer, DWORD& count) {
  auto* bytes = static_cast<BYTE*>(buffer);
  return Repeat(count, [&](DWORD done, DWORD& piece) { return input.Read(bytes + done, piece); });
}

DWORD SkipFull(CInputStream& input, DWORD& count) {
  return Repeat(count, [&](DWORD, DWORD& piece) { return input.Skip(piece); });
}

DWORD SkipFull64(CInputStream& input, std::uint64_t count, std::uint64_t& skipped) {
  skipped = 0;
  while (skipped < count) {
    const auto wanted = static_cast<DWORD>(std::min<std::uint64_t>(count - skipped, kMaxRequest));
    DWORD piece = wanted;
    const DWORD error = SkipFull(input, piece);
    skipped += piece;
    if (error != 0) {
      return error;
    }
    if (piece < wanted) {
      break;
    }
  }
  return 0;
}

BufferRead ReadIntoBuffer(CInputStream& input, CMemBuffer& buffer, std::uint64_t length,
                          std::size_t spareBytes) {
  BufferRead result;
  const DWORD remaining = input.GetRemaining();
  const bool remainingKnown = remaining != CInputStream::kRemainingUnknown;
  // What we expect to be able to read: all of it when the source says so, otherwise a
  // first step that later grows only if the data keeps coming.
  const std::uint64_t available = remainingKnown ? std::min<std::uint64_t>(length, remaining) : length;
  std::uint64_t target = remainingKnown ? available : std::min<std::uint64_t>(length, kFirstGrowth);

  if (buffer.Reserve(static_cast<std::size_t>(target) + spareBytes) == nullptr) {
    result.outOfMemory = true;
    return result;
  }
  for (;;) {
    while (result.bytesRead < target) {
      const auto wanted =
          static_cast<DWORD>(std::min<std::uint64_t>(target - result.bytesRead, kMaxRequest));
      DWORD piece = wanted;
      const DWORD error = ReadFull(input, buffer.GetData() + result.bytesRead, piece);
      result.bytesRead += piece;
      if (error != 0) {
        result.error = error;
        return result;
      }
      if (piece < wanted) {
        return result;  // the source ended
      }
    }
    if (result.bytesRead >= length || remainingKnown) {
      return result;
    }
    // The source is still delivering: double the room, up to what the length announced.
    target = std::min<std::uint64_t>(length, target * 2);
    if (buffer.ReserveKeep(static_cast<std::size_t>(target) + spareBytes, result.bytesRead) ==
        nullptr) {
      result.outOfMemory = true;
      return result;
    }
  }
}

TextRead ReadUtf16Text(CInputStream& input, std::uint64_t units, std::u16string& text) {
  TextRead result;
  BYTE chunk[4096];
  constexpr std::uint64_t kChunkUnits = sizeof(chunk) / 2;
  try {
    while (result.unitsRead < units) {
      const auto wantedUnits = std::min<std::uint64_t>(units - result.unitsRead, kChunkUnits);
      DWORD count = static_cast<DWORD>(wantedUnits * 2);
      const DWORD error = ReadFull(input, chunk, count);
      const DWORD whole = count / 2;
      AppendUtf16LE(chunk, whole, text);
      result.unitsRead += whole;
      if (error != 0) {
        result.error = error;
        return result;
      }
      if (whole < wantedUnits) {
        return result;
      }
    }
  } catch (const std::bad_alloc&) {
    result.outOfMemory = true;
  }
  return result;
}
