// The search of the phonebook list: a pattern with "*" (any run of characters, also none) and
// "?" (exactly one character) that has to match the whole of a text.
//
// Both sides are folded first, so a search does not depend on accents or case: letters with
// diacritics become their base letters ("Dvořák" reads "dvorak"), combining marks are
// dropped, typographic quotes and dashes become their ASCII forms, and ASCII letters are
// lowered. Everything else stays as it is, so a search in another script still finds itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The folded form of a text, written at `out` (room for text.size() units: folding never
// lengthens a text); returns its length.
std::size_t FoldForMatch(std::u16string_view text, char16_t* out);
// The folded form of a text, into `out` (which keeps its capacity for the next call).
void FoldForMatch(std::u16string_view text, std::u16string& out);
[[nodiscard]] std::u16string FoldForMatch(std::u16string_view text);

// Matches texts that are folded already.
[[nodiscard]] bool WildcardMatchFolded(std::u16string_view pattern, std::u16string_view text);
// Folds both and matches.
[[nodiscard]] bool WildcardMatch(std::u16string_view pattern, std::u16string_view text);

// A pattern folded once and matched against many texts. Not for use by two threads at once:
// it folds each text into a buffer of its own.
class CWildcardPattern {
public:
  CWildcardPattern() = default;
  explicit CWildcardPattern(std::u16string_view pattern) : m_pattern(FoldForMatch(pattern)), m_empty(pattern.empty()) {}

  // True for the empty pattern: it stands for "no search", not for "only empty texts".
  [[nodiscard]] bool IsEmpty() const { return m_empty; }
  [[nodiscard]] bool Matches(std::u16string_view text) const;
  [[nodiscard]] const std::u16string& GetFolded() const { return m_pattern; }

private:
  std::u16string m_pattern;
  bool m_empty = true;
  mutable std::u16string m_text;
};
