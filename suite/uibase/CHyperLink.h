// A link control attached to a dialog's link label. A click opens the link's address with
// the desktop's opener when one is set; the dialog hears of the click either way (BN_CLICKED).
#pragma once

#include <string>

#include "platform/ui/CStatic.h"

class CHyperLink : public CStatic {
public:
  CHyperLink() = default;

  void SetURL(const std::u16string& url) { m_url = url; }
  const std::u16string& GetURL() const { return m_url; }

protected:
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  std::u16string m_url;
};
