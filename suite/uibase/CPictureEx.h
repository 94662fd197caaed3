// An animated picture (a GIF from the program folder) in a dialog's picture control.
//
// Load reads the file; Draw shows it in the control this object is attached to (DDX_Control)
// and starts the animation. A file that is missing or not a readable animation leaves the
// control empty and Load returns 0; nothing else changes.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CStatic.h"

class QMovie;

class CPictureEx : public CStatic {
public:
  CPictureEx();
  ~CPictureEx() override;

  // Non-zero when the file holds an animation (or a still image) that can be shown. A
  // previous picture is dropped.
  BOOL Load(LPCWSTR path);
  // Non-zero when a loaded picture is now playing in the attached control.
  BOOL Draw();
  void Stop();
  void UnLoad();
  bool IsLoaded() const { return m_movie != nullptr; }
  bool IsPlaying() const;
  int GetFrameCount() const;

  // Returns the colour before. CLR_DEFAULT: the dialog's own background.
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_background; }

private:
  void ApplyBackground();

  std::unique_ptr<QMovie> m_movie;
  COLORREF m_background = CLR_DEFAULT;
};
