// A postal address (record format 0x0500) made of text sub-parts keyed by their text type:
// street 0x020F, extended address 0x0213, post-office box 0x0212, city 0x020B, state 0x020C,
// zip 0x020D, country 0x020E (any other type may be held too). The record's data are a
// tagged item run: one wide-text item per sub-part with text, in ascending type order, whose
// item type is the low byte of the sub-part's type. With no text at all the part writes
// nothing, not even a header.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "src/phonebook/CItemArena.h"
#include "src/phonebook/CTextPart.h"
#include "src/streams/IAddressPartSink.h"

class CAddressPart : public CRawItemPart, public IAddressPartSink {
public:
  // A decoded address keeps its sub-parts, their texts and the map's nodes in its entry's
  // block (AddPlainItems): three heap blocks a sub-part less. Nodes added later come from the
  // heap.
  using SubParts = std::map<WORD, std::unique_ptr<CTextPart>, std::less<WORD>,
                            CDecodeArenaAllocator<std::pair<const WORD, std::unique_ptr<CTextPart>>>>;

  CAddressPart(CRawPhonebookItem* owner, WORD type) : CRawItemPart(owner, type) {}
  // The part itself in a block, not modified (InBlock; for MakeDecodedInBlock).
  CAddressPart(CRawPhonebookItem* owner, WORD type, InBlock placed) noexcept : CRawItemPart(owner, type, placed) {}

  // Frees and deletes every sub-part; "Unable to free text part content, error 0x%08X" for a
  // failing one (the last such code is returned).
  DWORD Free() override;
  // Column 2: the sub-texts with text joined with ", " in the order street, extended address,
  // post-office box, city, state, country, zip.
  void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const override;
  // 0 when no sub-part has text; else 4 + the sum of 8 + 2 x length over those that have.
  [[nodiscard]] DWORD GetStreamSize() const override;
  // Every item is attempted; a failing one logs "*: Unable to create item, error 0x%08X...\n"
  // and the last failure is returned.
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  // True when no sub-part has text (also with none at all).
  [[nodiscard]] bool IsEmpty() const override;
  // Applies to the part and to every sub-part.
  void SetModified(bool modified) override;
  void SetOwner(CRawPhonebookItem* owner) override;

  // Non-empty text: stores it in the sub-part of that type (made when missing); the address
  // part becomes modified when the sub-part did. Empty text: removes the sub-part of that type
  // if there is one and marks the address part modified. 0, or 8 when memory runs out
  // ("*: CAddressPart::AddPart() ran out of memory!!!\n").
  [[nodiscard]] DWORD AddPart(WORD type, std::u16string_view text);
  // The reader's entry point: `text` is zero-terminated.
  [[nodiscard]] DWORD AddPart(WORD type, const WCHAR* text) override;

  // The decoder's way for a payload of nothing but whole wide texts of the address types
  // (kMaxPlainTextUnits units at most), as this system writes them: what
  // CAddressStreamProcessing does with the payload in [pos, end), its log lines and result
  // (in `result`: 0 or the last failure of AddPart), without its stream objects and scratch
  // copies. Each text is taken up to its first zero unit, as the reader hands it on. False,
  // and nothing done, for any other payload; the reader then takes it.
  // A part in a block (one the decoder made there) places what it adds in the block while
  // the block has room: the sub-part, its text and its node.
  [[nodiscard]] bool AddPlainItems(const BYTE* pos, const BYTE* end, DWORD& result);
  static constexpr std::size_t kMaxPlainTextUnits = 256;
  // Whether AddPlainItems takes the payload in [pos, end), how many sub-parts it makes at most
  // (`fields`) and what it places in the entry's block for them (`blockBytes`), for the
  // decoder that sizes the block.
  [[nodiscard]] static bool MeasurePlainItems(const BYTE* pos, const BYTE* end, std::size_t& fields,
                                              std::size_t& blockBytes);
  // For the decoder that places the common records of an entry in its block itself: the
  // address of the payload in [pos, end) made whole in `block`, the part, its sub-parts, their
  // texts and the map's nodes, each not modified and numbered from `ids`, as AddPlainItems and
  // the end of the decode leave them. Only for a plain payload whose texts are none empty and
  // of ascending types, and when the block has the room; otherwise null, and nothing carved
  // (the decoder then takes the general way). May throw std::bad_alloc (a node the estimate
  // left no room for); the part then goes again.
  [[nodiscard]] static CAddressPart* MakeDecodedInBlock(CRawPhonebookItem* owner, WORD type, const BYTE* pos,
                                                        const BYTE* end, CItemArena& block, CIdReservation& ids);
  // What a sub-part's node in the map takes, for sizing a block up front: a tree node is
  // three links and a colour before its value. An estimate that comes out short only sends
  // the last node to the heap.
  static constexpr std::size_t kSubPartNodeBytes = 4 * sizeof(void*) + sizeof(SubParts::value_type);

  // The sub-part of that type, or none.
  [[nodiscard]] CTextPart* FindPart(WORD type) const;
  [[nodiscard]] const SubParts& GetSubParts() const { return m_subParts; }

private:
  // AddPart's work for one decoded text, which may go into `block`.
  [[nodiscard]] DWORD AddDecodedPart(WORD type, const BYTE* text, std::size_t units, CItemArena* block);

  SubParts m_subParts;
};
