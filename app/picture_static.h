// A static control that paints an attached drawable object over its whole client area, in
// place of the static control's own painting, and owns that object.
#pragma once

#include "platform/mfc.h"

// An object that draws itself. Its owner calls Release once when done with it and then
// forgets the pointer; the object decides how it goes away.
class CDrawable {
 public:
  virtual void Release() = 0;
  // Draws into hDC, filling the rectangle pRect given in that device context's coordinates.
  virtual void Draw(HDC hDC, const RECT* pRect) = 0;

 protected:
  CDrawable() = default;
  CDrawable(const CDrawable&) = default;
  CDrawable& operator=(const CDrawable&) = default;
  virtual ~CDrawable() = default;
};

class CPictureStatic : public CStatic {
 public:
  CPictureStatic();
  ~CPictureStatic() override;

  // The attached object, or null. The control owns it and releases it on destruction; attach
  // by assigning to this member while it is null.
  CDrawable* m_pDrawable;

 protected:
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()
};
