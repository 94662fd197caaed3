// What the picture reader needs of a picture part. The phonebook's picture part implements
// it; the reader does not own the sink. Texts and bytes are valid only during the call.
// Each setter returns 0 or an error code, 8 when memory runs out.
#pragma once

#include "platform/win/WinTypes.h"

class IPicturePartSink {
public:
  // Sets the file name and clears the link flag: the picture carries its own data.
  [[nodiscard]] virtual DWORD SetFileName(const WCHAR* fileName) = 0;
  // Sets the file name and sets the link flag: the picture only refers to that file.
  [[nodiscard]] virtual DWORD SetLinkedFileName(const WCHAR* fileName) = 0;
  // Narrow text of the system code page.
  [[nodiscard]] virtual DWORD SetMimeType(const char* mimeType) = 0;
  // Replaces the image data with a copy of `size` bytes.
  [[nodiscard]] virtual DWORD SetData(const BYTE* data, DWORD size) = 0;

protected:
  ~IPicturePartSink() = default;
};
