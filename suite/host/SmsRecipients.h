// The recipients of a text message as a user writes them in one field: the Send SMS window's
// recipients line and each --to of `vorshell sms`.
#pragma once

#include <string>
#include <vector>

// One recipient of a text message as the user wrote it, and the number it is sent to
// (empty when it holds none).
struct SSmsRecipient {
  std::u16string entry;
  std::u16string number;
};

// The recipients of a text: entries separated by ";" or ",". A "," only separates when every
// piece holds a digit, so "Novák, Jan (+420 777 123 456)" stays one recipient. Blank entries
// are dropped.
std::vector<SSmsRecipient> SplitSmsRecipients(const std::u16string& text);
