/*
 * Cuts a recipients line into entries and finds the number in each. SplitSmsRecipients splits at
 * ';' first and then decides for each part on its own whether its commas separate. Entries stay in
 * the order written, duplicates included, and one without a digit is kept with an empty number.
 */
#include "suite/host/SmsRecipients.h"

#include <algorithm>
#include <string_view>

#include "suite/support/DialNumber.h"

namespace {

bool HasDigit(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit >= u'0' && unit <= u'9'; });
}

std::u16string Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\u00A0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

std::vector<std::u16string> SplitAt(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  // Running up to at == size() emits the last piece too: "a;" gives "a" and "", and an empty text
  // gives one empty piece.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == separator) {
      pieces.emplace_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return pieces;
}

}  // namespace

std::vector<SSmsRecipient> SplitSmsRecipients(const std::u16string& text) {
  std::vector<SSmsRecipient> recipients;
  for (const std::u16string& part : SplitAt(text, u';')) {
    std::vector<std::u16string> pieces = SplitAt(part, u',');
    // Blank pieces do not prevent the split, so "111, 222," is two recipients. A single piece of
    // words without a digit keeps the whole part together.
    const bool commasSeparate =
        pieces.size() > 1 && std::all_of(pieces.begin(), pieces.end(), [](const std::u16string& piece) {
          return HasDigit(piece) || Trimmed(piece).empty();
        });
    if (!commasSeparate) {
      pieces = {part};
    }
    for (const std::u16string& piece : pieces) {
      std::u16string entry = Trimmed(piece);
      if (entry.empty()) {
        continue;
      }
      // Must come before `entry` is moved from below.
      std::u16string number = vor::text::CleanDialNumber(entry);
      if (!HasDigit(number)) {
        number.clear();
      }
      recipients.push_back({std::move(entry), std::move(number)});
    }
  }
  return recipients;
}
