/*
 * Paints the suite's small icons with QPainter at the size asked for, with no image files
 * involved. DrawIcon checks the size, the application object and the id, prepares a transparent
 * image and scales its painter, then hands over to one drawing function. Phonebook type icons go
 * through DrawType, which picks a drawing by type value and falls back to the table of messaging
 * services. The drawing functions share one painter and leave their pen and brush set, so each
 * sets its own before drawing.
 */
#include "suite/resources/IconArt.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <iterator>

#include "suite/resources/Resources.h"

namespace vor::resources {
namespace {

// Every drawing works in a 16 x 16 unit square; the painter is scaled to the wanted size.
constexpr qreal kUnits = 16.0;

const QColor kOutline(40, 40, 40);

// The square stops half a unit short of each edge, so the 0.8 wide border (0.4 to either side of
// the line) stays inside the 16 units. The tile's pen and brush remain set afterwards.
void Tile(QPainter& p, const QColor& color) {
  p.setPen(QPen(color.darker(150), 0.8));
  p.setBrush(color);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
}

// The font's pixel size is in drawing units and grows with the painter's scale: 11 becomes 22
// pixels in a 32 pixel icon. Longer texts such as "..." take 8.
void Glyph(QPainter& p, const QString& text, const QColor& color = Qt::white) {
  QFont font;
  font.setBold(true);
  font.setPixelSize(text.size() > 1 ? 8 : 11);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QRectF(0, 0, kUnits, kUnits), Qt::AlignCenter, text);
}

void Hourglass(QPainter& p) {
  p.setPen(QPen(kOutline, 1.0));
  p.setBrush(QColor(250, 250, 240));
  // The outline passes the neck at (8, 8) twice, which makes two triangles out of one polygon.
  p.drawPolygon(QPolygonF({QPointF(3, 1.5), QPointF(13, 1.5), QPointF(8, 8), QPointF(13, 14.5),
                           QPointF(3, 14.5), QPointF(8, 8)}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 170, 60));  // the sand: a little left on top, a heap below
  p.drawPolygon(QPolygonF({QPointF(5.5, 4.5), QPointF(10.5, 4.5), QPointF(8, 7.5)}));
  p.drawPolygon(QPolygonF({QPointF(8, 10), QPointF(12, 14), QPointF(4, 14)}));
  // The caps come last so that they cover the glass's top and bottom edges.
  p.setPen(QPen(kOutline, 1.4));
  p.drawLine(QPointF(2, 1.2), QPointF(14, 1.2));
  p.drawLine(QPointF(2, 14.8), QPointF(14, 14.8));
}

void Phone(QPainter& p, const QColor& body) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(4, 1, 8, 14), 1.8, 1.8);
  p.setBrush(QColor(170, 220, 250));
  p.drawRect(QRectF(5.3, 2.6, 5.4, 5.2));  // screen
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(235, 235, 235));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Columns start at 5.4, 7.3 and 9.2 and the last key ends at 10.4; the rows end at 13.7.
      // Both stay inside the body, which reaches 12 and 15.
      p.drawRect(QRectF(5.4 + column * 1.9, 9 + row * 1.8, 1.2, 1.1));  // keys
    }
  }
}

// The sort arrows: a triangle pointing up or down.
void Arrow(QPainter& p, bool up) {
  p.setPen(QPen(QColor(90, 90, 90), 0.8));
  p.setBrush(QColor(120, 120, 120));
  if (up) {
    p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(13, 11), QPointF(3, 11)}));
  } else {
    // The up arrow mirrored at y = 8: the tip moves from 4 to 12 and the base from 11 to 5.
    p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 12)}));
  }
}

void House(QPainter& p) {
  Tile(p, QColor(230, 140, 40));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(13.5, 8), QPointF(2.5, 8)}));
  p.drawRect(QRectF(4, 8, 8, 5));
  // Same colour as the tile, so that the door looks cut out; change the two together.
  p.setBrush(QColor(230, 140, 40));
  p.drawRect(QRectF(7, 10, 2, 3));  // the door
}

void Briefcase(QPainter& p) {
  Tile(p, QColor(140, 90, 50));
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(6, 3.5, 4, 2.5));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 6, 10, 7));
}

// `at` lies between head and shoulders, and every distance from it is multiplied by `scale`. With
// (8, 8.5) and 1.3 the head's top is at about 1.5 and the body's lower edge at 14.35, so the
// figure just fits the square.
void Person(QPainter& p, const QPointF& at, qreal scale, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QPointF(at.x(), at.y() - 3.2 * scale), 2.2 * scale, 2.2 * scale);
  QPainterPath body;
  body.moveTo(at.x() - 4 * scale, at.y() + 4.5 * scale);
  body.cubicTo(at.x() - 4 * scale, at.y() - 0.5 * scale, at.x() + 4 * scale, at.y() - 0.5 * scale,
               at.x() + 4 * scale, at.y() + 4.5 * scale);
  body.closeSubpath();
  p.drawPath(body);
}

void Envelope(QPainter& p) {
  Tile(p, QColor(60, 130, 200));
  p.setPen(QPen(QColor(60, 130, 200).darker(130), 0.8));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 4.5, 11, 7.5));
  p.drawPolyline(QPolygonF({QPointF(2.5, 4.5), QPointF(8, 9), QPointF(13.5, 4.5)}));
}

void Note(QPainter& p) {
  p.setPen(QPen(QColor(170, 150, 40), 0.8));
  p.setBrush(QColor(255, 240, 120));
  p.drawPolygon(QPolygonF({QPointF(2.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5), QPointF(13.5, 14.5),
                           QPointF(2.5, 14.5)}));
  p.setPen(QPen(QColor(150, 130, 40), 0.8));
  for (qreal y = 6; y <= 12; y += 2) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void Building(QPainter& p) {
  Tile(p, QColor(110, 120, 140));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 3, 8, 10.5));
  // The windows repeat the tile's colour to look like openings in the white front.
  p.setBrush(QColor(110, 120, 140));
  for (int row = 0; row < 4; ++row) {
    p.drawRect(QRectF(5.2, 4.2 + row * 2.3, 1.6, 1.3));
    p.drawRect(QRectF(9.2, 4.2 + row * 2.3, 1.6, 1.3));
  }
}

void Globe(QPainter& p) {
  Tile(p, QColor(40, 150, 130));
  p.setPen(QPen(Qt::white, 0.9));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(8, 8), 5, 5);
  p.drawEllipse(QPointF(8, 8), 2.2, 5);
  p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void Calendar(QPainter& p) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 3, 11, 11));
  p.setBrush(QColor(210, 60, 60));
  p.drawRect(QRectF(2.5, 3, 11, 3));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(210, 60, 60));
  p.drawEllipse(QPointF(8, 10), 1.8, 1.8);
}

void Picture(QPainter& p) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(QColor(150, 200, 250));
  p.drawRect(QRectF(1.5, 3, 13, 10));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 210, 50));
  p.drawEllipse(QPointF(11, 6), 1.5, 1.5);
  p.setBrush(QColor(60, 150, 60));
  // The hills end at 12.5, short of the frame's lower edge at 13, so the outline stays visible.
  p.drawPolygon(QPolygonF({QPointF(2, 12.5), QPointF(6, 7), QPointF(9, 10.5), QPointF(11, 9), QPointF(14, 12.5)}));
}

void Pin(QPainter& p) {
  Tile(p, QColor(200, 70, 70));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  QPainterPath pin;
  pin.addEllipse(QPointF(8, 6.5), 3.5, 3.5);
  pin.moveTo(5, 8);
  pin.lineTo(8, 13.5);
  pin.lineTo(11, 8);
  p.drawPath(pin.simplified());
  p.setBrush(QColor(200, 70, 70));
  p.drawEllipse(QPointF(8, 6.5), 1.3, 1.3);
}

void Bubble(QPainter& p, const QColor& color, const QString& letter) {
  p.setPen(QPen(color.darker(140), 0.8));
  p.setBrush(color);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(1, 1.5, 14, 11), 4, 4);
  bubble.moveTo(4, 12);
  bubble.lineTo(3.5, 15);
  bubble.lineTo(7.5, 12);
  p.drawPath(bubble.simplified());
  QFont font;
  font.setBold(true);
  font.setPixelSize(9);
  p.setFont(font);
  p.setPen(Qt::white);
  // Centred in the bubble's box alone, without the tail, which hangs below it.
  p.drawText(QRectF(1, 1.5, 14, 11), Qt::AlignCenter, letter);
}

// One row per service; `color` is 0xAARRGGBB, and `letter` may hold more than one character. A new
// service also needs its type in kTypes, or HasTypeIcon turns it down before this table is read.
struct ImIcon {
  WORD type;
  QRgb color;
  const char* letter;
};

// Instant-messaging services, each a speech bubble in its own colour with its initial.
constexpr ImIcon kImIcons[] = {
    {0x0229, 0xFF2E7BCF, "O"},  // OVI
    {0x022A, 0xFF7F3FBF, "Gz"},  // Gizmo
    {0x022B, 0xFF3B5998, "f"},  // Facebook
    {0x022C, 0xFF00A2ED, "M"},  // MSN
    {0x022D, 0xFF6B0AB8, "Y"},  // Yahoo
    {0x022E, 0xFFDB4437, "G"},  // Google
    {0x022F, 0xFF00AFF0, "S"},  // Skype
    {0x0230, 0xFFD9822B, "J"},  // Jabber
    {0x0231, 0xFFE8B100, "A"},  // AIM
    {0x0232, 0xFF57A639, "I"},  // ICQ
    {0x0233, 0xFF1E90FF, "Q"},  // QQ
    {0x0234, 0xFF5A6E7F, "N"},  // NetMeeting
    {0x0235, 0xFFF38A00, "g"},  // GG
};

// The types of the phonebook display data's icons, in its image order.
constexpr WORD kTypes[] = {0x0101, 0x0104, 0x0103, 0x0102, 0x0105, 0x020A, 0x0209, 0x0201, 0x0000, 0x0001,
                           0xFFFF, 0x0205, 0x0208, 0xFF01, 0x0207, 0x0401, 0x0601, 0x0229, 0x022A, 0x022B,
                           0x022C, 0x022D, 0x022E, 0x022F, 0x0230, 0x0231, 0x0232, 0x0233, 0x0234, 0x0235};
// Makes a change in the number of types a deliberate one: the build stops until the count here is
// changed too.
static_assert(std::size(kTypes) == 30);

// DrawIcon calls this only for types listed in kTypes, so each entry there needs a case here or a
// row in kImIcons. A type with neither would leave the image fully transparent.
void DrawType(QPainter& p, WORD type) {
  switch (type) {
    case 0x0101: Tile(p, QColor(50, 110, 190)); return Glyph(p, "#");
    case 0x0104: Tile(p, QColor(120, 120, 120)); return Glyph(p, "F");
    case 0x0103: return Phone(p, QColor(70, 160, 70));
    case 0x0102: return House(p);
    case 0x0105: return Briefcase(p);
    case 0x020A: return Pin(p);
    case 0x0209: return Note(p);
    case 0x0201: return Person(p, QPointF(8, 8.5), 1.3, QColor(60, 90, 160));
    case 0x0000: Tile(p, QColor(160, 160, 160)); return Glyph(p, "?");
    case 0x0001:
      p.setPen(QPen(QColor(150, 150, 150), 0.8, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
      return;
    case 0xFFFF: Tile(p, QColor(160, 160, 160)); return Glyph(p, "...");
    case 0x0205: return Building(p);
    case 0x0208: return Globe(p);
    case 0xFF01:
      // The paler figure is painted first, so the front one overlaps it between about x = 6.3 and
      // 9.3.
      Person(p, QPointF(5.5, 8.5), 0.95, QColor(110, 130, 190));
      return Person(p, QPointF(10.5, 9.5), 1.05, QColor(60, 90, 160));
    case 0x0207: return Envelope(p);
    case 0x0401: return Calendar(p);
    case 0x0601: return Picture(p);
    default:
      for (const ImIcon& im : kImIcons) {
        if (im.type == type) return Bubble(p, QColor::fromRgba(im.color), QString::fromLatin1(im.letter));
      }
      return;
  }
}

}  // namespace

bool HasTypeIcon(WORD type) { return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes); }

// Returns a null image when the size is outside 1 to 1024, when there is no GUI application, or
// when the id has no drawing.
QImage DrawIcon(UINT id, int size) {
  if (size <= 0 || size > 1024) return {};
  // Drawing text needs Qt's font system, which only a QGuiApplication sets up. The cast also gives
  // null when no application object exists yet.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  // The id is the base plus the type. The lower bound keeps the unsigned subtraction from
  // wrapping, and the upper one keeps the cast to WORD from cutting bits off: an offset of 0x10000
  // would otherwise pass as type 0x0000.
  const bool isType = id >= VOR_ICON_PHONEBOOK_TYPE && id - VOR_ICON_PHONEBOOK_TYPE <= 0xFFFF &&
                      HasTypeIcon(static_cast<WORD>(id - VOR_ICON_PHONEBOOK_TYPE));
  if (!isType && id != VOR_ICON_WAIT && id != VOR_ICON_PHONES && id != VOR_ICON_SORT_UP &&
      id != VOR_ICON_SORT_DOWN)
    return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the drawings leave parts of the square uncovered.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Size 32 gives a factor of 2, so a 0.8 unit pen becomes 1.6 pixels wide.
  p.scale(size / kUnits, size / kUnits);
  if (isType) {
    DrawType(p, static_cast<WORD>(id - VOR_ICON_PHONEBOOK_TYPE));
  } else if (id == VOR_ICON_WAIT) {
    Hourglass(p);
  } else if (id == VOR_ICON_PHONES) {
    Phone(p, QColor(80, 80, 90));
  } else {
    // Only the two sort ids can get here, as the check above has turned away all unknown ones.
    Arrow(p, id == VOR_ICON_SORT_UP);
  }
  // Ends painting before the image is returned, so that no painter is still active on it.
  p.end();
  return image;
}

}  // namespace vor::resources
