// Change stamps: how a view prepared from phonebook entries (the list's name index) tells
// whether anything it read has changed since.
//
// One process-wide counter hands out the stamps. An entry takes a new one whenever its label,
// names or parts change (and when it is made), and a class takes one whenever streams come,
// go or change places. A view that remembers the latest stamp it saw therefore knows at the
// cost of one load that nothing changed, and otherwise which entries did: those whose stamp
// is not the one it kept. A new entry that lands where a deleted one lay never carries that
// one's stamp. The counter wraps only after four billion changes.
#pragma once

#include <cstdint>

// A stamp no one has taken before.
[[nodiscard]] std::uint32_t NextChangeStamp() noexcept;
// A stamp no one has taken before, for an entry being made. An entry that was just made has
// been seen by no view: one reaches it only through a class that takes it, and the class
// takes a stamp of its own then. So a new entry's stamp need only be unique, and a thread
// takes them from a run it reserved on the counter, which keeps LatestChangeStamp at or
// above every stamp handed out (reading a phonebook makes an entry per stream).
[[nodiscard]] std::uint32_t NewEntryStamp() noexcept;
// The stamp taken last, by any thread.
[[nodiscard]] std::uint32_t LatestChangeStamp() noexcept;
