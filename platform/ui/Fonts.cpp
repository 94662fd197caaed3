/*
 * Keeps font descriptions in a handle registry and turns them into Qt fonts on demand. The
 * creating calls end in AddFont, which reports failure as 0 with the last error set. Readers go
 * through vorDescribeFont, which copies the description out, and vorFontFromHandle lays that copy
 * over the application's font.
 */
#include "platform/ui/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

#include <memory>
#include <new>

#include "platform/win/HandleRegistry.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

// Both fields are const, and Find returns a shared_ptr, so a caller can go on reading an entry
// whose handle has just been removed.
struct CFontEntry {
  CFontEntry(FontDescription description, bool stock) : m_description(std::move(description)), m_stock(stock) {}
  const FontDescription m_description;
  const bool m_stock;
};

CHandleRegistry<CFontEntry>& FontHandles() {
  // Allocated once and never deleted, so fonts can still be released during static destruction.
  static auto* registry = new CHandleRegistry<CFontEntry>(0x2F0B0000u);
  return *registry;
}

HFONT AddFont(FontDescription description, bool stock) {
  try {
    const HFONT handle = FontHandles().Add(std::make_shared<CFontEntry>(std::move(description), stock));
    if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace

HFONT GetDefaultGuiFont() {
  // Made once; a function-local static is thread-safe and avoids a static constructor.
  static const HFONT stock = AddFont(FontDescription{}, true);
  return stock;
}

HFONT GetStockObject(int index) { return index == DEFAULT_GUI_FONT ? GetDefaultGuiFont() : 0; }

// The new font has its own copy of the description, so base may be deleted afterwards. Handle 0 is
// an error here, while vorFontFromHandle takes it as the application's font.
HFONT CreateBoldFont(HFONT base) {
  FontDescription description;
  if (!vorDescribeFont(base, description)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  description.weight = FW_BOLD;
  return AddFont(std::move(description), false);
}

HFONT vorCreateFont(const std::u16string& family, int pointSize, int weight, bool italic) {
  if (pointSize < 0 || weight < 0 || weight > 1000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddFont(FontDescription{family, pointSize, weight, italic}, false);
}

BOOL DeleteObject(HFONT font) {
  // The entry is looked up first because only it tells a stock font from a created one.
  const std::shared_ptr<CFontEntry> entry = font == 0 ? nullptr : FontHandles().Find(font);
  if (!entry) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!entry->m_stock) FontHandles().Remove(font);
  return TRUE;
}

bool vorDescribeFont(HFONT font, FontDescription& description) {
  const std::shared_ptr<CFontEntry> entry = font == 0 ? nullptr : FontHandles().Find(font);
  if (!entry) return false;
  description = entry->m_description;
  return true;
}

// Family and size replace the application's only when given, but weight and italic of a valid
// handle always do. An empty family with size 0, weight 700 and no italic gives the application's
// family and size in upright bold.
QFont vorFontFromHandle(HFONT font) {
  QFont result = QGuiApplication::font();
  FontDescription description;
  if (!vorDescribeFont(font, description)) return result;
  if (!description.family.empty()) result.setFamily(QString::fromStdU16String(description.family));
  if (description.pointSize > 0) result.setPointSize(description.pointSize);
  // Windows weights run 100..900; Qt 6 uses the same scale.
  result.setWeight(static_cast<QFont::Weight>(description.weight));
  result.setItalic(description.italic);
  return result;
}

int vorTextWidth(HFONT font, const std::u16string& text) {
  const QFontMetrics metrics(vorFontFromHandle(font));
  return metrics.horizontalAdvance(QString::fromStdU16String(text));
}
