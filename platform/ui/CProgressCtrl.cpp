/*
 * Keeps a progress bar's range, position and step as plain integers and mirrors them into a
 * QProgressBar. CProgressCtrl only packs its arguments into PBM_ messages and DefaultProc unpacks
 * them, so a sent message and a method call end in the same code. Changes of range or position go
 * through SetRange or Move, which clamp the position and then redraw through Show.
 */
#include "platform/ui/CProgressCtrl.h"

#include <QProgressBar>

#include <algorithm>

#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"

namespace {

class CProgressImpl final : public CWindowImpl {
public:
  CProgressImpl(QWidget* parent, const ControlTemplate& control) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    m_bar = bar;
    SetWidget(bar, true);
    Show();
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case PBM_SETRANGE: {
        // The old range comes back packed, low limit in the low word: 0..100 gives 0x00640000.
        // Limits beyond 16 bits are cut here; PBM_GETRANGE gives them in full.
        const LRESULT previous = MAKELPARAM(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
        SetRange(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
        return previous;
      }
      case PBM_SETRANGE32: {
        const LRESULT previous = MAKELPARAM(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
        SetRange(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return previous;
      }
      case PBM_GETRANGE:
        if (lParam != 0) {
          auto* bounds = reinterpret_cast<int*>(lParam);  // PBRANGE: iLow, iHigh
          bounds[0] = m_low;
          bounds[1] = m_high;
        }
        return wParam != 0 ? m_low : m_high;
      case PBM_SETPOS:
        return Move(static_cast<int>(static_cast<INT_PTR>(wParam)));
      case PBM_DELTAPOS:
        return Move(m_pos + static_cast<int>(static_cast<INT_PTR>(wParam)));
      case PBM_SETSTEP: {
        const int previous = m_step;
        m_step = static_cast<int>(static_cast<INT_PTR>(wParam));
        return previous;
      }
      case PBM_STEPIT: {
        const int previous = m_pos;
        // Added in 64 bits so that a large position plus step cannot overflow before the wrap
        // below.
        long long next = static_cast<long long>(m_pos) + m_step;
        // Windows lets a stepping bar start over instead of sticking at the end.
        if (m_high <= m_low) {
          next = m_low;
        } else if (next > m_high) {
          // With 0..100 and step 10, 95 leads to 105 and wraps to 5. Exactly 100 is not past the
          // end and stays, so the full bar shows once before 110 wraps to 10. A negative step does
          // not wrap; Move stops it at the low end.
          next = m_low + (next - m_high) % (static_cast<long long>(m_high) - m_low);
        }
        Move(static_cast<int>(next));
        return previous;
      }
      case PBM_GETPOS:
        return m_pos;
      default:
        return CWindowImpl::DefaultProc(message, wParam, lParam);
    }
  }

private:
  void SetRange(int low, int high) {
    m_low = low;
    m_high = high;
    // std::clamp needs ordered bounds, hence min and max for a range given backwards. Position 80
    // becomes 50 when the range shrinks to 0..50.
    m_pos = std::clamp(m_pos, std::min(m_low, m_high), std::max(m_low, m_high));
    Show();
  }

  int Move(int position) {
    const int previous = m_pos;
    m_pos = std::clamp(position, std::min(m_low, m_high), std::max(m_low, m_high));
    Show();
    return previous;
  }

  void Show() {
    if (!m_bar) return;
    // QProgressBar turns a range of one value into a busy indicator; Windows shows it empty.
    if (m_low >= m_high) {
      m_bar->setRange(0, 1);
      m_bar->setValue(0);
      return;
    }
    // The range goes first because QProgressBar ignores a value outside its current range.
    m_bar->setRange(m_low, m_high);
    m_bar->setValue(m_pos);
  }

  QPointer<QProgressBar> m_bar;
  int m_low = 0;
  int m_high = 100;
  int m_pos = 0;
  int m_step = 10;
};

}  // namespace

std::shared_ptr<CWindowImpl> MakeProgressImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CProgressImpl>(parent, control);
}

void CProgressCtrl::SetRange(WORD lower, WORD upper) { SendMessageW(GetSafeHwnd(), PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }

void CProgressCtrl::SetRange32(int lower, int upper) {
  // Widening through INT_PTR keeps the sign, so -5 is still -5 after DefaultProc casts it back.
  SendMessageW(GetSafeHwnd(), PBM_SETRANGE32, static_cast<WPARAM>(static_cast<INT_PTR>(lower)), upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // Both limits read as 0 if nothing fills the buffer.
  int bounds[2] = {0, 0};
  SendMessageW(GetSafeHwnd(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(bounds));
  lower = bounds[0];
  upper = bounds[1];
}

int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), PBM_SETPOS, static_cast<WPARAM>(static_cast<INT_PTR>(position)), 0));
}

int CProgressCtrl::OffsetPos(int delta) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), PBM_DELTAPOS, static_cast<WPARAM>(static_cast<INT_PTR>(delta)), 0));
}

int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), PBM_SETSTEP, static_cast<WPARAM>(static_cast<INT_PTR>(step)), 0));
}

int CProgressCtrl::StepIt() { return static_cast<int>(SendMessageW(GetSafeHwnd(), PBM_STEPIT, 0, 0)); }

int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessageW(GetSafeHwnd(), PBM_GETPOS, 0, 0)); }
