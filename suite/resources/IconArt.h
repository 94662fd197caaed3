// The resource module's icons, drawn at run time with QPainter: no image files are shipped.
#pragma once

#include <QImage>

#include "platform/win/WinTypes.h"

namespace vor::resources {

// The icon of a resource id (see LoadIconW in Resources.h) as a square ARGB image of `size`
// pixels; a null image for an id without an icon, and also when no QGuiApplication exists
// (some icons draw text, and fonts need one).
QImage DrawIcon(UINT id, int size);

// The part types with an icon of their own, in the order of the phonebook display data.
bool HasTypeIcon(WORD type);

}  // namespace vor::resources
