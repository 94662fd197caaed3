/*
 * Routes the texts and BLOBs found by the base class's walk to the picture target. The target's
 * result is passed back unchanged, so an error from it becomes the walk's result unless a later
 * error replaces it.
 */
#include "src/streams/CPictureStreamProcessing.h"

#include "src/core/Log.h"

DWORD CPictureStreamProcessing::OnText(WORD type, const WCHAR* text, DWORD& flags) {
  switch (type) {
    case PICTURE_ITEM_FILENAME:
      return m_target->SetFileName(text);
    case PICTURE_ITEM_LINKEDFILE:
      return m_target->SetLinkedFileName(text);
    default:
      TraceLog("Unhandled text: 0x%04X", type);
      return 0;
  }
}

DWORD CPictureStreamProcessing::OnAnsiText(WORD type, const char* text, DWORD& flags) {
  if (type != PICTURE_ITEM_MIMETYPE) {
    TraceLog("Unhandled ANSI text: 0x%04X", type);
    return 0;
  }
  return m_target->SetMimeType(text);
}

DWORD CPictureStreamProcessing::OnBLOB(WORD type, const BYTE* data, DWORD size, DWORD& flags) {
  return m_target->SetData(data, size);
}
