// The program's own window resources through the layer: a window made from the main template
// shows exactly the start screen, with its buttons' pictures lying exactly over the painted
// ones, picture buttons show the keyboard focus as Windows does, and the about box its icon.
#include <functional>

#include <gtest/gtest.h>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "dib_reader.h"
#include "platform/mfc.h"
#include "platform/qtbridge.h"
#include "qt_main.h"
#include "res/module.h"
#include "start_window.h"

namespace {

constexpr int kMainTemplate = 102;
constexpr int kAboutTemplate = 100;
constexpr int kStartScreen = 144;
constexpr int kOpenPicture = 134;
constexpr int kExitPicture = 136;
constexpr int kOpen = 1, kSave = 3, kExit = 2, kScreen = 1006;

QString Prefix() { return QString::fromUtf8(BrackwellResourceModule().qtPrefix); }

HBITMAP Bitmap(int id) { return LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(id)); }

// Runs the dialog, lets `setup` act on its window, and takes a picture of it as the screen
// shows it.
QImage GrabOf(CDialog& dialog, const std::function<void(HWND)>& setup = {}) {
  QImage grab;
  QTimer::singleShot(0, [&] {
    QCoreApplication::processEvents();
    if (setup) setup(dialog.m_hWnd);
    QCoreApplication::processEvents();
    grab = platform::WidgetFromHandle(dialog.m_hWnd)->grab().toImage();
    dialog.EndDialog(IDOK);
  });
  dialog.DoModal();
  return grab.convertToFormat(QImage::Format_RGB32);
}

// As the main dialog starts: the open and exit buttons show their pictures, the save button
// is hidden. The pictures belong to the caller, who deletes them after the dialog ends.
struct StartButtons {
  HBITMAP open = Bitmap(kOpenPicture);
  HBITMAP exit = Bitmap(kExitPicture);
  ~StartButtons() {
    DeleteObject(open);
    DeleteObject(exit);
  }
  StartButtons() = default;
  StartButtons(const StartButtons&) = delete;
  StartButtons& operator=(const StartButtons&) = delete;

  void Apply(HWND dialog) const {
    SendMessage(GetDlgItem(dialog, kOpen), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(open));
    SendMessage(GetDlgItem(dialog, kExit), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(exit));
    ShowWindow(GetDlgItem(dialog, kSave), SW_HIDE);
  }
};

TEST(ProgramResources, MainTemplateWindowEqualsTheStartScreen) {
  const QImage screen =
      testsupport::ReadDibFileAsGdiShowsIt(Prefix() + QStringLiteral("/bitmap/%1.bmp").arg(kStartScreen));
  ASSERT_EQ(screen.size(), QSize(701, 480));
  CDialog dialog(kMainTemplate);
  const QImage grab = GrabOf(dialog);
  ASSERT_EQ(grab.size(), QSize(701, 480));
  EXPECT_TRUE(grab == screen) << "the picture buttons without pictures draw nothing";
}

// GDI shows 16-bit white as 255, the white of the 24-bit button pictures: no button sits in a
// box of another white.
TEST(ProgramResources, StartWindowShowsScreenWhiteEqualToButtonWhite) {
  const QImage expected = testsupport::StartWindowAsShown(Prefix());
  ASSERT_EQ(expected.size(), QSize(701, 480));
  StartButtons buttons;
  CDialog dialog(kMainTemplate);
  const QImage grab = GrabOf(dialog, [&](HWND hWnd) { buttons.Apply(hWnd); });
  ASSERT_EQ(grab.size(), QSize(701, 480));
  EXPECT_TRUE(grab == expected);
  const QRgb white = qRgb(255, 255, 255);
  EXPECT_EQ(grab.pixel(10, 300), white) << "the content area left of the sample panel";
  EXPECT_EQ(grab.pixel(690, 440), white) << "the content area below the buttons";
  EXPECT_EQ(grab.pixel(470, 158), white) << "the open picture's corner";
  EXPECT_EQ(grab.pixel(667, 422), white) << "the exit picture's last pixel";
}

// Outside the three live buttons the button column shows the screen's white only: nothing of
// the painted pictures sticks out beside or below a live button, on any screen.
TEST(ProgramResources, ButtonColumnOutsideTheLiveButtonsIsBackground) {
  const QRect column(QPoint(444, 153), QPoint(696, 445));
  const QRect buttons[] = {testsupport::kOpenButtonRect, testsupport::kSaveButtonRect,
                           testsupport::kExitButtonRect};
  for (int id = 138; id <= 144; ++id) {
    SCOPED_TRACE(id);
    HBITMAP screen = Bitmap(id);
    StartButtons pictures;
    CDialog dialog(kMainTemplate);
    const QImage grab = GrabOf(dialog, [&](HWND hWnd) {
      pictures.Apply(hWnd);
      DeleteObject(reinterpret_cast<HGDIOBJ>(SendMessage(
          GetDlgItem(hWnd, kScreen), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(screen))));
    });
    DeleteObject(screen);
    int stray = 0;
    for (int y = column.top(); y <= column.bottom(); ++y) {
      for (int x = column.left(); x <= column.right(); ++x) {
        bool inButton = false;
        for (const QRect& button : buttons) inButton = inButton || button.contains(x, y);
        if (!inButton && grab.pixel(x, y) != qRgb(255, 255, 255)) {
          if (++stray <= 5) ADD_FAILURE() << "not background at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(stray, 0);
  }
}

QRgb Inverted(QRgb pixel) { return qRgb(255 - qRed(pixel), 255 - qGreen(pixel), 255 - qBlue(pixel)); }

// A focused picture button keeps its picture and shows DrawFocusRect's dotted rectangle three
// pixels inside its edge: on the rectangle's edge every other pixel, counted from the button's
// corner, is inverted, and nothing else changes. Focus without keyboard cues shows nothing.
TEST(ProgramResources, FocusedPictureButtonDiffersOnlyAlongTheDottedRectangle) {
  struct Case {
    const char* name;
    Qt::FocusReason reason;
    int invertedPixels;
    Qt::Key keyAfter = Qt::Key_unknown;  // pressed on the focused button, if any
  };
  // The rectangle is 192 x 59: 498 edge pixels, 249 of them with an even sum of coordinates.
  const Case cases[] = {{"by Tab: keyboard cues on", Qt::TabFocusReason, 249},
                        {"by the mouse: no cues", Qt::MouseFocusReason, 0},
                        {"by the mouse, then F1: a key that moves nowhere turns no cues on",
                         Qt::MouseFocusReason, 0, Qt::Key_F1}};
  const QRect button = testsupport::kOpenButtonRect;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartButtons pictures;
    CDialog dialog(kMainTemplate);
    QImage unfocused;
    const QImage focused = GrabOf(dialog, [&](HWND hWnd) {
      pictures.Apply(hWnd);
      QWidget* open = platform::WidgetFromHandle(GetDlgItem(hWnd, kOpen));
      open->clearFocus();
      QCoreApplication::processEvents();
      unfocused = platform::WidgetFromHandle(hWnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
      open->setFocus(c.reason);
      ASSERT_TRUE(open->hasFocus());
      if (c.keyAfter != Qt::Key_unknown) {
        QKeyEvent press(QEvent::KeyPress, c.keyAfter, Qt::NoModifier);
        QCoreApplication::sendEvent(open, &press);
      }
    });
    ASSERT_EQ(focused.size(), unfocused.size());
    int inverted = 0;
    int wrong = 0;
    for (int y = 0; y < focused.height(); ++y) {
      for (int x = 0; x < focused.width(); ++x) {
        const int lx = x - button.left(), ly = y - button.top();
        const bool onEdge = button.contains(x, y) && lx >= 3 && lx <= 194 && ly >= 3 && ly <= 61 &&
                            (lx == 3 || lx == 194 || ly == 3 || ly == 61);
        const bool dotted = c.invertedPixels > 0 && onEdge && (lx + ly) % 2 == 0;
        const QRgb want = dotted ? Inverted(unfocused.pixel(x, y)) : unfocused.pixel(x, y);
        if (focused.pixel(x, y) != want) {
          if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
        inverted += dotted && focused.pixel(x, y) == want;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(inverted, c.invertedPixels);
  }
}

TEST(ProgramResources, AboutBoxShowsTheIcon) {
  CDialog about(kAboutTemplate);
  const QImage grab = GrabOf(about);
  EXPECT_EQ(grab.size(), QSize(353, 83));
  // The icon static lies at (17, 26) and shows the 32 x 32 image over the dialog face.
  HICON icon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(128));
  ASSERT_NE(icon, nullptr);
  QImage expected(32, 32, QImage::Format_RGB32);
  expected.fill(QColor(240, 240, 240));
  {
    QPainter painter(&expected);
    painter.drawImage(0, 0, platform::ImageFromIcon(icon, 32));
  }
  EXPECT_TRUE(grab.copy(17, 26, 32, 32) == expected);
}

}  // namespace

int main(int argc, char** argv) {
  return RunTestsInQtApplication(argc, argv, BrackwellResourceModule());
}
