// The program's own window resources through the layer: a window made from the main template
// shows exactly the start screen, and the about box its icon.
#include <gtest/gtest.h>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/mfc.h"
#include "platform/qtbridge.h"
#include "qt_main.h"
#include "res/module.h"

namespace {

constexpr int kMainTemplate = 102;
constexpr int kAboutTemplate = 100;
constexpr int kStartScreen = 144;

// Runs the dialog and takes a picture of it as the screen shows it.
QImage GrabOf(CDialog& dialog) {
  QImage grab;
  QTimer::singleShot(0, [&] {
    QCoreApplication::processEvents();
    grab = platform::WidgetFromHandle(dialog.m_hWnd)->grab().toImage();
    dialog.EndDialog(IDOK);
  });
  dialog.DoModal();
  return grab.convertToFormat(QImage::Format_RGB32);
}

TEST(ProgramResources, MainTemplateWindowEqualsTheStartScreen) {
  const QImage screen = QImage(QString::fromUtf8(BrackwellResourceModule().qtPrefix) +
                               QStringLiteral("/bitmap/%1.bmp").arg(kStartScreen))
                            .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(screen.size(), QSize(701, 480));
  CDialog dialog(kMainTemplate);
  const QImage grab = GrabOf(dialog);
  ASSERT_EQ(grab.size(), QSize(701, 480));
  EXPECT_TRUE(grab == screen) << "the picture buttons without pictures draw nothing";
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
