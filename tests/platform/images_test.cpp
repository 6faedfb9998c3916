// Bitmaps, icons and fonts: loading from the module and from files, the SET messages that
// hand back the previous handle, and deletion.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <QtCore/QDir>
#include <QtGui/QImageWriter>
#include <QtWidgets/QWidget>

#include "fixture.h"
#include "platform/qtbridge.h"

namespace {

using namespace platform_test;

// Each call creates a new bitmap handle that the caller must delete.
HBITMAP ModuleBitmap(int id) { return LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(id)); }
// Returns the same shared handle on every call, so tests never delete it.
HICON ModuleIcon() { return LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon)); }

// cx and cy of 0 keep the file's own size; nonzero values stretch the picture to them.
HBITMAP FileBitmap(const std::string& path, int cx = 0, int cy = 0) {
  return static_cast<HBITMAP>(
      LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, cx, cy, LR_LOADFROMFILE));
}

// One step of a run of messages to one control: what is sent, what comes back, and what the
// control holds afterwards.
struct ImageStep {
  const char* name;
  UINT message;
  // The image type passed as wParam with `message`.
  WPARAM type;
  HANDLE sent;
  // What the SET message should return: the previous image, or null when refused.
  HANDLE returned;
  HANDLE holds;  // by the matching GET message for `holdsType`
  WPARAM holdsType;
};

// Steps run in order against one control and each depends on what the earlier ones left, so
// reordering changes the expected values. EXPECT rather than ASSERT lets every step report, and
// the trace names the failing one.
void RunSteps(HWND control, const std::vector<ImageStep>& steps, UINT getMessage) {
  for (const ImageStep& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(SendMessage(control, step.message, step.type, reinterpret_cast<LPARAM>(step.sent)),
              reinterpret_cast<LRESULT>(step.returned));
    EXPECT_EQ(SendMessage(control, getMessage, step.holdsType, 0),
              reinterpret_cast<LRESULT>(step.holds));
  }
}

TEST(SetImage, BitmapStaticHandsBackThePreviousBitmap) {
  CDialog dialog(kMainTemplate);
  RunModal(dialog, [&] {
    HWND screen = GetDlgItem(dialog.m_hWnd, kScreen);
    HANDLE fromTemplate = reinterpret_cast<HANDLE>(SendMessage(screen, STM_GETIMAGE, IMAGE_BITMAP, 0));
    // An ASSERT inside the body leaves only the lambda; RunModal still ends the dialog afterwards.
    ASSERT_NE(fromTemplate, nullptr);
    HANDLE a = ModuleBitmap(kButtonBitmap);
    HANDLE b = ModuleBitmap(kScreenBitmap);
    HANDLE icon = ModuleIcon();
    // A handle that was valid once but is already deleted.
    HBITMAP deleted = ModuleBitmap(kButtonBitmap);
    DeleteObject(deleted);
    RunSteps(screen,
             {
                 {"first bitmap: the template's comes back", STM_SETIMAGE, IMAGE_BITMAP, a,
                  fromTemplate, a, IMAGE_BITMAP},
                 {"the same again", STM_SETIMAGE, IMAGE_BITMAP, a, a, a, IMAGE_BITMAP},
                 {"another", STM_SETIMAGE, IMAGE_BITMAP, b, a, b, IMAGE_BITMAP},
                 {"an icon to a bitmap static: refused", STM_SETIMAGE, IMAGE_ICON, icon, nullptr,
                  b, IMAGE_BITMAP},
                 {"a deleted bitmap: refused", STM_SETIMAGE, IMAGE_BITMAP, deleted, nullptr, b,
                  IMAGE_BITMAP},
                 {"an unknown image type: refused", STM_SETIMAGE, 7, a, nullptr, b, IMAGE_BITMAP},
                 {"none", STM_SETIMAGE, IMAGE_BITMAP, nullptr, b, nullptr, IMAGE_BITMAP},
                 {"after none", STM_SETIMAGE, IMAGE_BITMAP, a, nullptr, a, IMAGE_BITMAP},
                 {"asking for an icon of a bitmap static", STM_SETIMAGE, IMAGE_BITMAP, a, a,
                  nullptr, IMAGE_ICON},
             },
             STM_GETIMAGE);
    // The static takes the size of the picture it is given.
    EXPECT_EQ(platform::WidgetFromHandle(screen)->size(), ButtonImage().size());
    // The template's bitmap came back to this caller, who may delete it.
    EXPECT_TRUE(DeleteObject(fromTemplate));
    // b came back from the "none" step, so it is this caller's to delete.
    DeleteObject(b);
  });
}

// Both dialogs are built up front but run one after the other; about's modal loop starts only once
// main's has returned.
TEST(SetImage, TextAndIconStaticsTakeOnlyTheirOwnKind) {
  CDialog about(kAboutTemplate);
  CDialog main(kMainTemplate);
  RunModal(main, [&] {
    HWND label = GetDlgItem(main.m_hWnd, kLabel);
    HANDLE a = ModuleBitmap(kButtonBitmap);
    RunSteps(label, {{"a bitmap to a text static", STM_SETIMAGE, IMAGE_BITMAP, a, nullptr, nullptr,
                      IMAGE_BITMAP}},
             STM_GETIMAGE);
    DeleteObject(a);
  });
  RunModal(about, [&] {
    HWND iconStatic = GetDlgItem(about.m_hWnd, -1);  // the first -1 control is the icon
    HANDLE icon = ModuleIcon();
    HANDLE a = ModuleBitmap(kButtonBitmap);
    // Setting null first hands back the icon the template put there and leaves the static empty,
    // so "after none" then returns null.
    RunSteps(iconStatic,
             {
                 {"the template's icon comes back", STM_SETIMAGE, IMAGE_ICON, nullptr, icon,
                  nullptr, IMAGE_ICON},
                 {"after none", STM_SETIMAGE, IMAGE_ICON, icon, nullptr, icon, IMAGE_ICON},
                 {"a bitmap to an icon static", STM_SETIMAGE, IMAGE_BITMAP, a, nullptr, icon,
                  IMAGE_ICON},
             },
             STM_GETIMAGE);
    DeleteObject(a);
  });
}

TEST(SetImage, ButtonHasOneImageSlotOfEitherType) {
  CDialog dialog(kMainTemplate);
  RunModal(dialog, [&] {
    HWND open = GetDlgItem(dialog.m_hWnd, kOpen);
    HANDLE a = ModuleBitmap(kButtonBitmap);
    HANDLE b = ModuleBitmap(kScreenBitmap);
    HANDLE icon = ModuleIcon();
    // A button has one slot: setting an icon returns the bitmap it replaced, and asking for a
    // bitmap while an icon is held gives null.
    RunSteps(open,
             {
                 {"first bitmap", BM_SETIMAGE, IMAGE_BITMAP, a, nullptr, a, IMAGE_BITMAP},
                 {"another bitmap", BM_SETIMAGE, IMAGE_BITMAP, b, a, b, IMAGE_BITMAP},
                 {"an icon replaces it", BM_SETIMAGE, IMAGE_ICON, icon, b, icon, IMAGE_ICON},
                 {"no bitmap while it holds an icon", BM_SETIMAGE, IMAGE_ICON, icon, icon,
                  nullptr, IMAGE_BITMAP},
                 {"a bitmap replaces the icon", BM_SETIMAGE, IMAGE_BITMAP, a, icon, a,
                  IMAGE_BITMAP},
                 {"an unknown image type: refused", BM_SETIMAGE, 5, b, nullptr, a, IMAGE_BITMAP},
             },
             BM_GETIMAGE);
    DeleteObject(b);
  });
}

TEST(SetImage, WrappersSendTheMessages) {
  struct Bound : CDialog {
    Bound() : CDialog(kMainTemplate) {}
    // DDX_Control binds the wrappers to the template's controls while DoModal initialises the
    // dialog, before the body runs.
    void DoDataExchange(CDataExchange* pDX) override {
      DDX_Control(pDX, kScreen, screen);
      DDX_Control(pDX, kOpen, open);
    }
    CStatic screen;
    CButton open;
  } dialog;
  RunModal(dialog, [&] {
    HBITMAP a = ModuleBitmap(kButtonBitmap);
    HBITMAP original = dialog.screen.GetBitmap();
    EXPECT_EQ(dialog.screen.SetBitmap(a), original);
    EXPECT_EQ(dialog.screen.GetBitmap(), a);
    EXPECT_EQ(dialog.open.SetBitmap(a), nullptr);
    EXPECT_EQ(dialog.open.SetBitmap(nullptr), a);
    // The template's bitmap returned by SetBitmap now belongs to this test.
    DeleteObject(original);
  });
}

TEST(SetImage, PictureButtonShowsOnlyItsPictureCentred) {
  CDialog dialog(kMainTemplate);
  QImage before;
  QImage after;
  QRect button;
  RunModal(dialog, [&] {
    HWND open = GetDlgItem(dialog.m_hWnd, kOpen);
    button = platform::WidgetFromHandle(open)->geometry();
    before = platform::RenderWindow(dialog.m_hWnd);
    SendMessage(open, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(ModuleBitmap(kButtonBitmap)));
    after = platform::RenderWindow(dialog.m_hWnd);
  });
  // Without a picture the button draws nothing: the screen below shows through.
  EXPECT_EQ(before, ScreenImage());
  // Centred: a 100 x 40 button with the 40 x 20 picture gives offset (30, 10).
  const QPoint offset((button.width() - 40) / 2, (button.height() - 20) / 2);
  const QImage drawn = after.copy(QRect(button.topLeft() + offset, QSize(40, 20)));
  EXPECT_EQ(drawn, ButtonImage());
  // The button's corner lies outside the centred picture and still shows the screen beneath.
  EXPECT_EQ(after.pixel(button.topLeft()), ScreenImage().pixel(button.topLeft()));
}

TEST(SetImage, WindowIconsHandBackThePreviousOnePerSize) {
  CDialog dialog(kMainTemplate);
  RunModal(dialog, [&] {
    HWND hWnd = dialog.m_hWnd;
    HANDLE icon = ModuleIcon();
    // Big and small icons are separate slots; an unknown size 3 returns null and leaves the small
    // icon as it was.
    const ImageStep steps[] = {
        {"big", WM_SETICON, ICON_BIG, icon, nullptr, icon, ICON_BIG},
        {"small", WM_SETICON, ICON_SMALL, icon, nullptr, icon, ICON_SMALL},
        {"big again", WM_SETICON, ICON_BIG, nullptr, icon, nullptr, ICON_BIG},
        {"small keeps its own", WM_SETICON, 3, icon, nullptr, icon, ICON_SMALL},
    };
    // RunSteps takes a vector, so the array is copied into one.
    RunSteps(hWnd, {std::begin(steps), std::end(steps)}, WM_GETICON);
  });
}

TEST(SetImage, FontsAreKeptByHandle) {
  CDialog dialog(kMainTemplate);
  RunModal(dialog, [&] {
    HWND label = GetDlgItem(dialog.m_hWnd, kLabel);
    CFont font;
    ASSERT_TRUE(font.CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DECORATIVE, "宋体"));
    CWnd::FromHandle(label)->SetFont(&font);
    EXPECT_EQ(SendMessage(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(static_cast<HFONT>(font)));
    // WM_SETFONT with a null handle clears the font and returns 0 like any WM_SETFONT.
    EXPECT_EQ(SendMessage(label, WM_SETFONT, 0, FALSE), 0);
    EXPECT_EQ(SendMessage(label, WM_GETFONT, 0, 0), 0);
  });
}

// --- Loading ------------------------------------------------------------------------------

QImage RandomImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed seed makes the picture the same on every run.
  unsigned state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps modulo 2^32; the top 24 bits of the state become the colour, and
      // alpha is forced opaque.
      state = state * 1103515245u + 12345u;
      image.setPixel(x, y, 0xFF000000u | (state >> 8));
    }
  }
  return image;
}

TEST(LoadImage, ReadsBitmapFilesAsOpenCvWritesThem) {
  // 701 pixels make rows of 2103 bytes, padded to 2104.
  const QImage source = RandomImage(701, 7);
  const std::string byHand = TempDir() + "/by_hand.bmp";
  WriteBmp24(byHand, source);
  // OpenCV keeps pixels in blue-green-red order.
  cv::Mat mat(source.height(), source.width(), CV_8UC3);
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      const QRgb p = source.pixel(x, y);
      mat.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(qBlue(p)), static_cast<uchar>(qGreen(p)),
                                          static_cast<uchar>(qRed(p)));
    }
  }
  const std::string byOpenCv = TempDir() + "/by_opencv.bmp";
  ASSERT_TRUE(cv::imwrite(byOpenCv, mat));
  // Both files must load to the same pixels, whichever wrote them.
  for (const std::string& path : {byHand, byOpenCv}) {
    SCOPED_TRACE(path);
    HBITMAP bitmap = FileBitmap(path);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(platform::ImageFromBitmap(bitmap).convertToFormat(QImage::Format_RGB32), source);
    DeleteObject(bitmap);
  }
}

TEST(LoadImage, RefusesWhatIsNoBitmapFile) {
  const std::string dir = TempDir();
  const std::string png = dir + "/picture.bmp";
  QImageWriter(QString::fromStdString(png), "png").write(ScreenImage());
  const std::string text = dir + "/text.bmp";
  std::FILE* f = std::fopen(text.c_str(), "wb");
  std::fputs("BM but not a bitmap", f);
  std::fclose(f);
  // A missing file, PNG bytes under a .bmp name, a text file that begins with "BM", and a
  // directory: none is a bitmap file.
  for (const std::string& path : {dir + "/missing.bmp", png, text, dir}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileBitmap(path), nullptr);
  }
  EXPECT_EQ(LoadImage(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST(LoadImage, ReadsFilesByAnyNameAndStretchesToAGivenSize) {
  // A name beginning with ':' is a file like any other, not one of Qt's embedded resources.
  const QString previous = QDir::currentPath();
  // Relative names now resolve in the temporary folder.
  QDir::setCurrent(QString::fromStdString(TempDir()));
  WriteBmp24(":colon.bmp", ButtonImage());
  HBITMAP colon = FileBitmap(":colon.bmp");
  HBITMAP stretched = FileBitmap(":colon.bmp", 80, 10);
  // Restored before any ASSERT can leave the test early, so a failure does not change the working
  // directory for later tests.
  QDir::setCurrent(previous);
  ASSERT_NE(colon, nullptr);
  EXPECT_EQ(platform::ImageFromBitmap(colon).convertToFormat(QImage::Format_RGB32), ButtonImage());
  ASSERT_NE(stretched, nullptr);
  EXPECT_EQ(platform::ImageFromBitmap(stretched).size(), QSize(80, 10));
  DeleteObject(colon);
  DeleteObject(stretched);
}

TEST(LoadImage, ModuleBitmapsAreNewEachTimeAndIconsShared) {
  HBITMAP first = ModuleBitmap(kScreenBitmap);
  HBITMAP second = ModuleBitmap(kScreenBitmap);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(platform::ImageFromBitmap(first).convertToFormat(QImage::Format_RGB32), ScreenImage());
  // 999 names no bitmap in the module.
  EXPECT_EQ(ModuleBitmap(999), nullptr);
  // Resources are only found through the module handle, not with a null instance.
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(kScreenBitmap)), nullptr);
  EXPECT_EQ(ModuleIcon(), ModuleIcon());
  EXPECT_EQ(platform::ImageFromIcon(ModuleIcon(), 32), IconImage(32));
  EXPECT_EQ(LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(998)), nullptr);
  DeleteObject(first);
  DeleteObject(second);
}

TEST(LoadImage, FindResourceHandleAnswersForResourcesTheModuleHolds) {
  HINSTANCE module = AfxGetInstanceHandle();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), module);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kIcon), RT_GROUP_ICON), module);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kScreenBitmap), RT_BITMAP), module);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kMainTemplate), RT_DIALOG), module);
  // Strings are looked up by block: 300 / 16 + 1 = 19.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kAboutString / 16 + 1), RT_STRING), module);
  // The right number under the wrong resource type is not found.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kScreenBitmap), RT_GROUP_ICON), nullptr);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kMissingTemplate), RT_DIALOG), nullptr);
  // The module holds numbered resources only, so a name finds nothing.
  EXPECT_EQ(AfxFindResourceHandle("NAMED", RT_DIALOG), nullptr);
}

// --- Deletion -----------------------------------------------------------------------------

TEST(DeleteObject, DeletesOnceAndRefusesUnknownHandles) {
  const int before = platform::LiveGdiObjectCount();
  HBITMAP bitmap = ModuleBitmap(kButtonBitmap);
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  // One bitmap and one font make exactly two more live objects.
  EXPECT_EQ(platform::LiveGdiObjectCount(), before + 2);
  EXPECT_TRUE(DeleteObject(bitmap));
  // A second delete of the same handle fails.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(nullptr));
  int notAnObject = 0;
  // An address that never came from the layer is refused.
  EXPECT_FALSE(DeleteObject(&notAnObject));
  {
    CFont owned;
    owned.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    // The bitmap and font above are gone, leaving only this font.
    EXPECT_EQ(platform::LiveGdiObjectCount(), before + 1);
  }
  EXPECT_EQ(platform::LiveGdiObjectCount(), before) << "CFont deletes its font";
}

TEST(DeleteObject, ADialogFreesWhatItMadeAndNothingElse) {
  const int before = platform::LiveGdiObjectCount();
  HBITMAP kept = nullptr;
  CDialog dialog(kMainTemplate);
  RunModal(dialog, [&] {
    // The template's picture and font: two objects of the dialog's own.
    EXPECT_EQ(platform::LiveGdiObjectCount(), before + 2);
    kept = ModuleBitmap(kButtonBitmap);
    SendMessage(GetDlgItem(dialog.m_hWnd, kScreen), STM_SETIMAGE, IMAGE_BITMAP,
                reinterpret_cast<LPARAM>(kept));
  });
  // The template's picture went back to the caller with STM_SETIMAGE and stays alive, as the
  // caller's bitmap does; the font is gone.
  EXPECT_EQ(platform::LiveGdiObjectCount(), before + 2);
  // Deleting kept leaves before + 1: the template's picture that came back to this test.
  EXPECT_TRUE(DeleteObject(kept));
}

TEST(DeleteObject, AStaticShowingADeletedBitmapDrawsNothing) {
  CDialog dialog(kMainTemplate);
  QImage image;
  RunModal(dialog, [&] {
    HBITMAP doomed = ModuleBitmap(kButtonBitmap);
    HWND screen = GetDlgItem(dialog.m_hWnd, kScreen);
    // The template's picture that comes back is deleted at once, and then the bitmap the static
    // still shows.
    DeleteObject(reinterpret_cast<HGDIOBJ>(
        SendMessage(screen, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(doomed))));
    DeleteObject(doomed);
    image = platform::RenderWindow(dialog.m_hWnd);
  });
  // With nothing to draw, the corner shows the dialog face, 240 grey.
  EXPECT_EQ(image.pixel(0, 0), qRgb(240, 240, 240));
}

}  // namespace
