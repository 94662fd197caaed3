// The formats a file drag offers and their byte layouts.
//
// The private formats keep the names and layouts other programs of the suite know; on this
// platform they travel as MIME types "application/x-vorshell-<name>". The standard drop-files
// format (CF_HDROP) is the desktop's "text/uri-list".
#pragma once

#include <QString>

#include <cstddef>

#include "platform/win/WinTypes.h"

// Clipboard format numbers. CF_HDROP is the system's; the others stand for the formats
// registered by name.
inline constexpr UINT CF_HDROP = 15;
inline constexpr UINT CF_VOR_FILEDESCRIPTOR = 0xC101;  // "FileGroupDescriptorW"
inline constexpr UINT CF_VOR_FILECONTENTS = 0xC102;    // "FileContents"
inline constexpr UINT CF_VOR_PRIVATEHDROP = 0xC103;    // "VorminaHDROP"

inline constexpr const char* kFileDescriptorFormatName = "FileGroupDescriptorW";
inline constexpr const char* kFileContentsFormatName = "FileContents";
inline constexpr const char* kPrivateDropFormatName = "VorminaHDROP";
inline constexpr const char* kUriListMime = "text/uri-list";

// "application/x-vorshell-<name>" of a registered format; "text/uri-list" for CF_HDROP; empty
// for a number that is not one of the above.
QString MimeOfDragFormat(UINT format);
// The format a MIME type asks for, 0 when none. A drop target picks the file whose contents it
// wants with a parameter: "application/x-vorshell-FileContents;index=2" (no parameter: the
// first file). *index gets that index (0 when none is given, -1 when it is not a number).
UINT DragFormatOfMime(const QString& mime, LONG* index);

// Storage media and aspects, as the request of a rendering names them.
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD DVASPECT_CONTENT = 1;

// FILEGROUPDESCRIPTORW: a 32-bit count, then one 592-byte FILEDESCRIPTORW per file.
inline constexpr std::size_t kFileGroupHeaderSize = 4;
inline constexpr std::size_t kFileDescriptorSize = 592;
inline constexpr std::size_t kFileDescriptorFlagsOffset = 0;
inline constexpr std::size_t kFileDescriptorAttributesOffset = 36;
inline constexpr std::size_t kFileDescriptorSizeHighOffset = 64;
inline constexpr std::size_t kFileDescriptorSizeLowOffset = 68;
inline constexpr std::size_t kFileDescriptorNameOffset = 72;
inline constexpr std::size_t kFileDescriptorNameUnits = 260;
inline constexpr DWORD FD_ATTRIBUTES = 0x04;
inline constexpr DWORD FD_FILESIZE = 0x40;

// DROPFILES: offset of the names (20), a point (0, 0), the non-client flag (0) and the wide
// flag (1), then zero-terminated UTF-16 paths and a final zero unit.
inline constexpr std::size_t kDropFilesHeaderSize = 20;

// Drop effects of a drag.
inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
