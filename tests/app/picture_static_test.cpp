// The picture static control: it paints its object over the whole client area and never its
// own text, and it releases the object it holds exactly once, before its window goes.
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "app/picture_static.h"
#include "harness.h"
#include "res/module.h"

namespace {

using apptest::RunModal;

constexpr int kHostTemplate = 900;
constexpr int kPictureId = 1000;
constexpr int kPlainId = 1001;
constexpr const char* kWords = "WORDS 文字";

constexpr std::array<platform::DialogItemTemplate, 2> kHostItems{{
    {kPictureId, "static", kWords, 0, 10, 10, 60, 20, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {kPlainId, "static", kWords, 0, 10, 40, 60, 20, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
}};
constexpr std::array<platform::DialogTemplate, 1> kHostDialogs{{
    {kHostTemplate, true, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 100, 80, "", 9, "宋体", 0,
     false, 1, kHostItems},
}};

// A dialog with a picture static and a plain static showing the same text.
class CPictureHost : public CDialog {
 public:
  CPictureHost() : CDialog(kHostTemplate) {}
  CPictureStatic m_picture;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kPictureId, m_picture); }
};

// A drawable that counts what is asked of it and fills what it is given in one colour.
class CountingDrawable : public CDrawable {
 public:
  void Release() override {
    ++releases;
    windowAliveAtRelease = watched != nullptr && ::IsWindow(watched);
  }
  void Draw(HDC hDC, const RECT* pRect) override {
    ++draws;
    lastRect = *pRect;
    if (QPainter* painter = platform::PainterFromDC(hDC); painter != nullptr) {
      ++paintable;
      painter->fillRect(QRect(pRect->left, pRect->top, pRect->right - pRect->left,
                              pRect->bottom - pRect->top),
                        QColor(255, 0, 0));
    }
  }
  ~CountingDrawable() override = default;

  int releases = 0;
  int draws = 0;
  int paintable = 0;
  RECT lastRect{-1, -1, -1, -1};
  HWND watched = nullptr;
  bool windowAliveAtRelease = false;
};

class PictureStaticTest : public ::testing::Test {
 protected:
  PictureStaticTest() {
    m_module = BrackwellResourceModule();
    m_module.dialogs = kHostDialogs;
  }
  platform::ResourceModule m_module;
};

int Colours(const QImage& image) {
  QSet<QRgb> seen;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      seen.insert(rgb.pixel(x, y));
    }
  }
  return static_cast<int>(seen.size());
}

TEST_F(PictureStaticTest, EmptyControlPaintsNothingNotEvenItsText) {
  apptest::ModuleOverride override(m_module);
  CPictureHost host;
  RunModal(host, [&] {
    const QImage face = platform::RenderWindow(host.m_hWnd);
    const QImage picture = apptest::Crop(face, apptest::ControlRect(host, kPictureId));
    const QImage plain = apptest::Crop(face, apptest::ControlRect(host, kPlainId));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Colours(plain), 1);  // the same text in a plain static shows
    EXPECT_EQ(Colours(picture), 1);
  });
}

TEST_F(PictureStaticTest, DrawsOncePerPaintWithTheWholeClientRectangle) {
  apptest::ModuleOverride override(m_module);
  CountingDrawable drawable;
  {
    CPictureHost host;
    RunModal(host, [&] {
      host.m_picture.m_pDrawable = &drawable;
      QWidget* control = apptest::Control(host, kPictureId);
      const RECT whole{0, 0, control->width(), control->height()};

      apptest::MessageLog log;
      const QImage face = platform::RenderWindow(host.m_hWnd);
      auto paintsOfControl = [&] {
        int n = 0;
        for (const platform::MessageRecord& record : log.Of(WM_PAINT)) {
          n += record.hWnd == host.m_picture.m_hWnd ? 1 : 0;
        }
        return n;
      };
      EXPECT_GE(drawable.draws, 1);
      EXPECT_EQ(drawable.draws, paintsOfControl());
      EXPECT_EQ(drawable.paintable, drawable.draws);
      const QImage picture = apptest::Crop(face, apptest::ControlRect(host, kPictureId));
      EXPECT_EQ(Colours(picture), 1);
      EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32).pixel(0, 0), qRgb(255, 0, 0));

      // A small invalid part still gets one call with the whole rectangle.
      const int before = drawable.draws;
      QImage part(control->size(), QImage::Format_RGB32);
      control->render(&part, QPoint(), QRegion(3, 3, 4, 4));
      EXPECT_EQ(drawable.draws, before + 1);
      EXPECT_EQ(drawable.draws, paintsOfControl());
      EXPECT_EQ(drawable.lastRect.left, whole.left);
      EXPECT_EQ(drawable.lastRect.top, whole.top);
      EXPECT_EQ(drawable.lastRect.right, whole.right);
      EXPECT_EQ(drawable.lastRect.bottom, whole.bottom);
      EXPECT_EQ(drawable.releases, 0);
    });
    EXPECT_EQ(drawable.releases, 0);  // the window is gone, the control object is not
  }
  EXPECT_EQ(drawable.releases, 1);
}

// Destruction releases a held object once, while the window still exists, and then takes
// the window down; an empty control calls nothing.
TEST_F(PictureStaticTest, DestructionReleasesTheHeldObjectOnceBeforeTheWindow) {
  apptest::ModuleOverride override(m_module);
  CPictureHost host;
  CountingDrawable drawable;
  CountingDrawable untouched;
  RunModal(host, [&] {
    HWND plain = ::GetDlgItem(host.m_hWnd, kPlainId);
    {
      auto control = std::make_unique<CPictureStatic>();
      ASSERT_TRUE(control->SubclassWindow(plain));
      control->m_pDrawable = &drawable;
      drawable.watched = plain;
    }
    EXPECT_EQ(drawable.releases, 1);
    EXPECT_EQ(drawable.draws, 0);
    EXPECT_TRUE(drawable.windowAliveAtRelease);
    EXPECT_FALSE(::IsWindow(plain));
  });
  {
    CPictureStatic windowless;
    windowless.m_pDrawable = &untouched;
  }
  EXPECT_EQ(untouched.releases, 1);
  EXPECT_EQ(untouched.draws, 0);
  { CPictureStatic empty; }
}

}  // namespace
