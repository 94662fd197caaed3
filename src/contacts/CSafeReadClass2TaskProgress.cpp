/*
 * Turns the callbacks of a class read into bar positions and description lines on a task. OnCount
 * sets the bar's length and keeps the total that both later stages count with, so it has to come
 * before the positions. OnAnnounce switches the arithmetic to halves and must come before them
 * too.
 */
#include "src/contacts/CSafeReadClass2TaskProgress.h"

#include <algorithm>
#include <cstdint>

namespace {

// Bar positions are 32-bit; a count the library reports too large for 100 steps per stream
// stops at the end of the bar rather than wrapping to its start.
DWORD Clamp(std::uint64_t value) { return static_cast<DWORD>(std::min<std::uint64_t>(value, 0xFFFFFFFFu)); }

}  // namespace

void CSafeReadClass2TaskProgress::Describe(const std::u16string& format, long long position) {
  if (!format.empty()) {
    m_target.FormatDescription(format, {position, m_total});
  }
}

void CSafeReadClass2TaskProgress::OnAnnounce(DWORD value) {
  m_twoPhase = true;
  if (!m_announceFormat.empty()) {
    m_target.FormatDescription(m_announceFormat, {value});
  }
}

void CSafeReadClass2TaskProgress::OnCount(DWORD count) {
  m_target.SetProgressRange(0, Clamp(std::uint64_t{count} * 100));
  m_total = count;
}

void CSafeReadClass2TaskProgress::OnCachePosition(DWORD position, DWORD, DWORD, DWORD, DWORD) {
  if (m_twoPhase) {
    m_target.SetProgressPos(Clamp(std::uint64_t{position} * 100 / 2));
    Describe(m_secondPhaseFormat, position / 2);
    return;
  }
  m_target.SetProgressPos(Clamp(std::uint64_t{position} * 90));
  Describe(m_firstPhaseFormat, position);
}

void CSafeReadClass2TaskProgress::OnReadPosition(DWORD position) {
  if (m_twoPhase) {
    // Decoding counts on from the cached streams: with 10 in total, position 4 gives (4 + 10) *
    // 100 / 2 = 700 of 1000, and the text shows 7 of 10.
    const std::uint64_t done = std::uint64_t{position} + m_total;
    m_target.SetProgressPos(Clamp(done * 100 / 2));
    Describe(m_secondPhaseFormat, static_cast<long long>(done / 2));
    return;
  }
  // With 10 streams, position 4 gives 900 + 40 = 940 of 1000.
  m_target.SetProgressPos(Clamp(std::uint64_t{m_total} * 90 + std::uint64_t{position} * 10));
  Describe(m_secondPhaseFormat, position);
}
