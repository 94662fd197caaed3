// Filling a phonebook class of a data source with sample entries, and reading it back, through
// the device-access library only (the way the module itself meets a phone).
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/phonebook/tools/SampleBook.h"
#include "suite/vormina/VorminaApi.h"

// The id of a source named by its id (decimal or 0x-hexadecimal) or by its label. 0 and the
// id; otherwise the code (VOR_E_NO_SUCH_SOURCE when nothing matches, ERROR_INVALID_DATA when
// several sources share the label) and *problem.
[[nodiscard]] DWORD FindSourceId(const std::string& source, DWORD* sourceId, std::string* problem);

// A phonebook class given as a number or as the name of a phonebook class (SRCCLASS_...).
[[nodiscard]] bool ParsePhonebookClass(const std::string& text, DWORD* classId);

struct SFillResult {
  DWORD written = 0;    // streams written: one per entry, from stream 0
  DWORD itemBase = 1;   // index of the entry in stream 0
};

// Writes every entry into the class as one stream each, stream i holding entry i with index
// item base + i: all in one transaction into the phone image that holds the source (found in
// the phones folder by the source's label), or, when no single image holds a source of that
// label, committed one by one through the device library; then every stream is read back
// through the device library to check. The class must hold no
// streams yet, so no stream of an earlier content is left behind. Every entry is first
// encoded and checked against the class's parameters (SampleFit.h); nothing is written when
// one does not fit. A read-only class is refused with ERROR_ACCESS_DENIED unless `unlock`,
// which lifts the restriction for the fill and puts it back afterwards, whatever happened.
// 0, or the code with *problem.
[[nodiscard]] DWORD FillPhonebookClass(HSOURCE source, DWORD classId, const std::vector<SSampleEntry>& entries,
                                       bool unlock, SFillResult* result, std::string* problem);

// The bytes of every stream of the class, in stream order. 0, or the code with *problem.
[[nodiscard]] DWORD ReadPhonebookStreams(HSOURCE source, DWORD classId, std::vector<std::vector<BYTE>>* streams,
                                         std::string* problem);
