// A text value (record format 0x0200): the data are the UTF-16LE code units, no terminator.
// Column 2 shows the text, column 3 string 13212 of the resources.
#pragma once

#include <string>
#include <string_view>

#include "src/phonebook/CItemText.h"
#include "src/phonebook/CRawItemPart.h"

inline constexpr UINT IDS_PART_TEXT_DETAIL = 13212;

class CTextPart : public CRawItemPart {
public:
  CTextPart(CRawPhonebookItem* owner, WORD type) : CRawItemPart(owner, type) {}
  // May throw std::bad_alloc.
  CTextPart(CRawPhonebookItem* owner, WORD type, std::u16string_view text) : CRawItemPart(owner, type) {
    m_text.Assign(text);
  }
  // A decoded part in its item's block, with `size` units at `units` in that block as its
  // text.
  CTextPart(CRawPhonebookItem* owner, WORD type, InBlock placed, const char16_t* units, std::size_t size) noexcept
      : CRawItemPart(owner, type, placed) {
    m_text.Borrow(units, size);
  }

  DWORD Free() override;
  void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const override;
  [[nodiscard]] std::u16string GetValue() const override { return std::u16string(m_text.View()); }
  // 4 + 2 x length.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  [[nodiscard]] bool IsEmpty() const override { return m_text.IsEmpty(); }
  void Dump() const override;

  // A different text marks the part modified and is stored; an equal one changes nothing.
  // May throw std::bad_alloc (the old text then stays).
  virtual void SetText(std::u16string_view text);

  // Valid until the text changes or the part goes.
  [[nodiscard]] std::u16string_view GetText() const { return m_text.View(); }
  // For the decoder: takes `size` units at `units` in `arena` as the text, without a copy,
  // and keeps the block alive. False (nothing changed) when the part already holds another
  // block; the caller then sets a copy.
  bool BorrowText(CItemArena& arena, const char16_t* units, std::size_t size) noexcept {
    if (!HoldArena(arena)) {
      return false;
    }
    m_text.Borrow(units, size);
    return true;
  }
  // For the decoder: sets a copy of `text` as the decoded value, which is no change, so the
  // part is not marked modified. May throw std::bad_alloc.
  void SetDecodedText(std::u16string_view text) { m_text.Assign(text); }
  // Cuts the text to `length` code units when it is longer: marks modified and returns true;
  // otherwise false and nothing changes.
  bool Truncate(std::size_t length);

protected:
  // The data after the header, shared with the number part which writes a byte first.
  [[nodiscard]] DWORD WriteText(COutputStream& output) const;

private:
  CItemText m_text;
};
