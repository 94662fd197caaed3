// Converting one phonebook item into what a class can store, driven by the class's
// parameters: types mapped to supported ones, texts cut to their limits, names merged into or
// split out of the label, addresses turned into a postal text or back, dates into text, and
// parts without a place dropped or set aside for the next entry.
//
// These belong to CPhonebookItem; they live here as free functions over the item's public
// interface.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/WinTypes.h"

class CPhonebookItem;
class CPhonebookParameters;
class CRawItemPart;
class CTypeMapping;

using SetAsideParts = std::vector<std::unique_ptr<CRawItemPart>>;

// Converts the item for the class (`parameters` must be a fresh copy for this item: the
// usage counts are used up). Parts whose section has no room left (122 from MapType) are
// moved into `setAside`, which is emptied first; result flags (APPLY_*) are ORed into
// `flags`. Returns 0, or the last mapping failure; a single part never fails the item.
[[nodiscard]] DWORD ApplyParameters(CPhonebookItem& item, CPhonebookParameters& parameters, CTypeMapping& table,
                                    SetAsideParts& setAside, DWORD& flags);

// The mapping pass without changes: fills the table with the default mapping of every part
// type and sets APPLY_TEXT_CUT when the label or a part's text would be cut.
[[nodiscard]] DWORD CheckLimits(const CPhonebookItem& item, CPhonebookParameters& parameters, CTypeMapping& table,
                                DWORD& flags);
