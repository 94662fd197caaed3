/*
 * Builds one message from a failure text and its code and passes reports to the writers in the
 * order they were added. The writers share one list, where a mark tells the destructor which of
 * them to delete. One mutex covers adding and reporting, so a writer must not call back into the
 * same logger from its own report.
 */
#include "src/browse/phonebook/COperationLogDispatcher.h"

#include <array>
#include <cstdio>

#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

constexpr std::u16string_view kErrorMarker = u"<error>";
constexpr DWORD kErrorTextLength = 260;

std::u16string CodeInHex(DWORD code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", code);
  // A DWORD has at most eight hex digits and is padded to eight: 5 gives "00000005".
  return std::u16string(hex, hex + 8);
}

}  // namespace

COperationLogDispatcher::~COperationLogDispatcher() {
  for (const Writer& entry : m_writers) {
    if (entry.owned) {
      delete entry.writer;
    }
  }
}

void COperationLogDispatcher::AddWriter(ILogWriter& writer) {
  std::lock_guard lock(m_mutex);
  m_writers.push_back({&writer, false});
}

void COperationLogDispatcher::AddWriter(std::unique_ptr<ILogWriter> writer) {
  if (writer == nullptr) {
    return;
  }
  std::lock_guard lock(m_mutex);
  // Reserving first means push_back cannot throw after release() has given up the pointer, which
  // would leak the writer.
  m_writers.reserve(m_writers.size() + 1);
  m_writers.push_back({writer.release(), true});
}

void COperationLogDispatcher::LogSuccess(const std::u16string& text) {
  std::lock_guard lock(m_mutex);
  for (const Writer& entry : m_writers) {
    entry.writer->LogSuccess(text);
  }
}

void COperationLogDispatcher::LogError(const std::u16string& text, DWORD code) {
  // Built before the lock is taken, so the library lookup does not hold back other threads'
  // reports.
  const std::u16string message = BuildErrorMessage(text, code);
  std::lock_guard lock(m_mutex);
  for (const Writer& entry : m_writers) {
    entry.writer->LogError(message);
  }
}

std::u16string COperationLogDispatcher::BuildErrorMessage(const std::u16string& text, DWORD code) {
  std::array<WCHAR, kErrorTextLength> description{};
  std::u16string replacement;
  // Success with an empty text counts as having no description.
  if (vorGetItemTextW(VOR_ITEM_ERROR_TEXT, code, description.data(), kErrorTextLength) == 0 && description[0] != 0) {
    description.back() = 0;
    replacement = std::u16string(description.data()) + u" (" + CodeInHex(code) + u")";
  } else {
    replacement = u"(" + CodeInHex(code) + u")";
  }
  std::u16string message = text;
  if (const std::size_t at = message.find(kErrorMarker); at != std::u16string::npos) {
    message.replace(at, kErrorMarker.size(), replacement);
  } else {
    message += message.empty() ? replacement : u" " + replacement;
  }
  return message;
}
