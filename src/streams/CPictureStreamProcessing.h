// Fills a picture part from its tagged payload:
// - wide text type 29: the file name (the picture has data of its own);
// - wide text type 37: a linked file name (the picture only refers to that file);
// - ANSI text type 1: the MIME type;
// - any BLOB: the image data, replacing earlier data.
// Other texts are logged and ignored without a flag; DWORD and time values keep the default
// (unknown content).
#pragma once

#include "src/streams/CStreamProcessing.h"
#include "src/streams/IPicturePartSink.h"

inline constexpr WORD PICTURE_ITEM_MIMETYPE = 1;     // ANSI text
inline constexpr WORD PICTURE_ITEM_DATA = 12;        // BLOB type the writer uses
inline constexpr WORD PICTURE_ITEM_FILENAME = 29;    // wide text
inline constexpr WORD PICTURE_ITEM_LINKEDFILE = 37;  // wide text

class CPictureStreamProcessing : public CStreamProcessing {
public:
  // The target is not owned and must outlive the walk.
  explicit CPictureStreamProcessing(IPicturePartSink& target) : m_target(&target) {}

  DWORD OnText(WORD type, const WCHAR* text, DWORD& flags) override;
  DWORD OnAnsiText(WORD type, const char* text, DWORD& flags) override;
  DWORD OnBLOB(WORD type, const BYTE* data, DWORD size, DWORD& flags) override;

private:
  IPicturePartSink* m_target;
};
