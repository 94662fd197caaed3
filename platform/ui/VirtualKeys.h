// Qt key codes as Windows virtual keys (internal to platform/ui).
#pragma once

#include <Qt>

#include "platform/win/WinTypes.h"

// 0 for keys without a virtual key of their own.
WORD VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);
