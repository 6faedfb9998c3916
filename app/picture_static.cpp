#include "picture_static.h"

BEGIN_MESSAGE_MAP(CPictureStatic, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CPictureStatic::CPictureStatic() : m_pDrawable(nullptr) {}

CPictureStatic::~CPictureStatic() {
  // The object goes before the window does, which CStatic's destructor takes down.
  if (m_pDrawable != nullptr) {
    m_pDrawable->Release();
    m_pDrawable = nullptr;
  }
}

// Never passed on to the static's own painting, so the control's text is never drawn.
void CPictureStatic::OnPaint() {
  CPaintDC dc(this);
  if (m_pDrawable != nullptr) {
    RECT rect;
    ::GetClientRect(m_hWnd, &rect);
    m_pDrawable->Draw(dc.GetSafeHdc(), &rect);
  }
}
