/*
 * Supports the open and save command tests with a simulated user, a scratch folder of photos and
 * pixel checks. A User polls every 5 ms for the active modal widget: it answers file dialogs from
 * a queue of Answers, answers message boxes with their first button and records what each showed.
 * CommandTest copies the success template into the program folder and makes a fresh scratch folder
 * for each test, with writers for face, marked and rejected photos. The pixel helpers turn window
 * grabs into BGR pictures with BgrOf and compare them with an exact double-precision bilinear
 * scaling of a photo, allowing one level of difference. FileSizeLimit lowers the soft file-size
 * limit and ignores SIGXFSZ for its scope, then restores both.
 */
#include "command_fixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include "app/commands.h"
#include "harness.h"
#include "res/resource.h"
#include "vetting_files.h"

namespace commandtest {
namespace {

// Set on a dialog or box once it is handled, so that the 5 ms timers, which keep firing while it
// stays open, act on each one only once.
constexpr const char* kAnswered = "answeredByTest";

}  // namespace

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

std::string ProgramFile(const char* name) { return ProgramFolder() + "/" + name; }

// Both timers run for the User's whole life. Each tick looks at QApplication::activeModalWidget()
// and does nothing unless it is the right kind and not yet answered.
User::User() {
  m_fileTimer.setInterval(5);
  m_questionTimer.setInterval(5);
  QObject::connect(&m_fileTimer, &QTimer::timeout, [this] { AnswerFileDialog(); });
  QObject::connect(&m_questionTimer, &QTimer::timeout, [this] { AnswerQuestion(); });
  m_fileTimer.start();
  m_questionTimer.start();
}

User::~User() {
  m_fileTimer.stop();
  m_questionTimer.stop();
}

void User::AnswerQuestion() {
  auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (question == nullptr || question->property(kAnswered).toBool()) {
    return;
  }
  question->setProperty(kAnswered, true);
  // A box without Qt's own Yes button is a message of the program, not the overwrite question.
  if (question->button(QMessageBox::Yes) == nullptr) {
    // The text is read before the click, while the box still holds it.
    m_messages.push_back(testsupport::ReadMessageBox(*question));
    if (!question->buttons().isEmpty()) question->buttons().constFirst()->click();
    return;
  }
  // The overwrite choice comes from the answer to the latest file dialog, and defaults to replace
  // when no dialog has been seen. The question is counted against the last recorded dialog, which
  // is marked as asked.
  const bool replace = m_seen.empty() || m_lastReplace;
  if (!m_seen.empty()) {
    m_seen.back().asked = true;
  }
  // The file dialog stays open after a "no": it counts as shown again.
  if (!replace && question->parentWidget() != nullptr) {
    // Clearing the mark lets AnswerFileDialog take the same dialog again on a later tick, with the
    // next queued answer.
    question->parentWidget()->setProperty(kAnswered, false);
  }
  question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
}

void User::AnswerFileDialog() {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || dialog->property(kAnswered).toBool()) {
    return;
  }
  dialog->setProperty(kAnswered, true);
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // The dialog is recorded before any answer is taken, so Seen() also lists dialogs that were
  // unexpected or cancelled.
  SeenDialog seen;
  seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
  seen.title = dialog->windowTitle();
  // The name box is read before any answer changes it. A dialog without a child named fileNameEdit
  // records an empty name.
  seen.offeredName = edit != nullptr ? edit->text() : QString();
  seen.folder = dialog->directory().absolutePath();
  seen.filters = dialog->nameFilters();
  seen.mustExist = dialog->fileMode() == QFileDialog::ExistingFile;
  seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
  m_seen.push_back(seen);

  // With no answer left, the dialog is cancelled and counted rather than left open to block the
  // test.
  if (m_answers.empty()) {
    ++m_unexpected;
    dialog->reject();
    return;
  }
  const Answer answer = m_answers.front();
  m_answers.pop_front();
  // Kept for the overwrite question that accepting this dialog may bring, which AnswerQuestion
  // answers on the other timer.
  m_lastReplace = answer.replace;
  if (!answer.confirm) {
    dialog->reject();
    return;
  }
  // Typed and confirmed at once, before the dialog's listing of its folder can come in and
  // put the name of a selected file back into the box.
  const QString name = answer.name.value_or(edit != nullptr ? edit->text() : QString());
  if (answer.folder.has_value()) {
    dialog->setDirectory(*answer.folder);
  }
  if (edit != nullptr) {
    edit->setText(name);
  }
  static_cast<QDialog*>(dialog)->accept();
}

void ClickOpen(CVetDlg& dlg) { QTest::mouseClick(apptest::Control(dlg, IDOK), Qt::LeftButton); }

void ClickSave(CVetDlg& dlg) {
  QTest::mouseClick(apptest::Control(dlg, IDC_SAVE), Qt::LeftButton);
}

// overwrite_existing replaces any interface00.bmp already in the program folder, so each test
// starts from the template.
void CommandTest::SetUp() {
  std::filesystem::copy_file(BRACKWELL_TEST_SUCCESS_TEMPLATE, ProgramFile("interface00.bmp"),
                             std::filesystem::copy_options::overwrite_existing);
  std::string pattern = (std::filesystem::temp_directory_path() / "commands-XXXXXX").string();
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder, so
  // afterwards pattern holds the real path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  m_folder = pattern;
  // Saved so that TearDown can restore the working directory if a test changes it.
  m_previousDirectory = std::filesystem::current_path().string();
}

void CommandTest::TearDown() {
  // Errors are ignored so that teardown still completes when the folder or the previous directory
  // is gone.
  std::error_code ignored;
  std::filesystem::current_path(m_previousDirectory, ignored);
  std::filesystem::remove_all(m_folder, ignored);
}

std::string CommandTest::WriteJpeg(const std::string& name, const cv::Mat& image) const {
  const std::string path = PathOf(name);
  EXPECT_TRUE(cv::imwrite(path, image, {cv::IMWRITE_JPEG_QUALITY, 100}));
  return path;
}

std::string CommandTest::WriteBytes(const std::string& name,
                                    const std::vector<unsigned char>& bytes) const {
  const std::string path = PathOf(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string CommandTest::FacePhotoFile(const std::string& name) const {
  const cv::Mat photo = vetting_test::FacePhoto();
  EXPECT_FALSE(photo.empty()) << "the face photo fixture is missing: " << vetting_test::kAstronaut;
  return WriteJpeg(name, photo);
}

std::string CommandTest::MarkedPhotoFile(const std::string& name, int width, int height) const {
  const std::string path = WriteJpeg(name, GradientPhoto(width, height));
  AppendVetMark(path.c_str());
  return path;
}

std::string CommandTest::RejectedPhotoFile(int result) const {
  switch (result) {
    // PNG bytes under a .jpg name, so the content does not match the extension.
    case kVetUnreadable: {
      std::vector<unsigned char> png;
      cv::imencode(".png", vetting_test::PlainPhoto(300, 400, vetting_test::kWhite), png);
      return WriteBytes("png.jpg", png);
    }
    case kVetTooSmall:
      // cv::Mat takes rows first, so this plain white picture is 300 wide and 400 high.
      return WriteJpeg("small.jpg", cv::Mat(400, 300, CV_8UC3, vetting_test::kWhite));
    case kVetBadBackground:
      return WriteJpeg("green.jpg", vetting_test::PlainPhoto(300, 400, vetting_test::kGreen));
    case kVetBadHead: {
      // The same face in a photo twice as wide: the head is too small a share of the width.
      const cv::Mat face = vetting_test::FacePhoto();
      cv::Mat wide(face.rows, face.cols * 2, CV_8UC3, vetting_test::kWhite);
      // The face is placed in the middle, with a margin of half its width on each side. For
      // example, a 300-wide face covers columns 150 to 449 of a 600-wide photo.
      face.copyTo(wide(cv::Rect(face.cols / 2, 0, face.cols, face.rows)));
      return WriteJpeg("wide.jpg", wide);
    }
    case kVetNoFace:
      return WriteJpeg("white.jpg", vetting_test::PlainPhoto(300, 400, vetting_test::kWhite));
    default:
      // A result with no case fails the test and returns an empty path.
      ADD_FAILURE() << "no photo for result " << result;
      return {};
  }
}

cv::Mat PristineSuccessScreen() {
  return cv::imread(BRACKWELL_TEST_SUCCESS_TEMPLATE, cv::IMREAD_COLOR);
}

// Blue rises with the column and green with the row, each from 0 towards 255, while red stays at
// 128 (OpenCV orders channels BGR). For example, with width 100, column 50 gets blue 50*255/100 =
// 127.
cv::Mat GradientPhoto(int width, int height) {
  cv::Mat photo(height, width, CV_8UC3);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      photo.at<cv::Vec3b>(row, col) = cv::Vec3b(static_cast<uchar>(col * 255 / width),
                                                static_cast<uchar>(row * 255 / height), 128);
    }
  }
  return photo;
}

cv::Mat ScaledIntoPreview(const cv::Mat& photo) {
  constexpr int kWidth = 175;
  constexpr int kHeight = 228;
  // The source position of a target pixel's centre, held inside the outermost pixel centres,
  // as the two pixels it lies between and its weight towards the second.
  struct Tap {
    int first, second;
    double weight;
  };
  // Maps target pixel centres onto source pixel centres. For example, 350 source rows into 228:
  // target row 0 gives 0.5*350/228-0.5 ≈ 0.27, so rows 0 and 1 with weight 0.27, and row 227 gives
  // ≈ 348.73. When enlarging, such as 100 columns into 175, target 0 gives -0.21, which is clamped
  // to 0.
  const auto tap = [](int target, int targets, int sources) {
    const double at = std::clamp((target + 0.5) * sources / targets - 0.5, 0.0, sources - 1.0);
    const int first = static_cast<int>(at);
    // The second tap is held to the last pixel, so at the right or bottom edge both taps read the
    // same pixel.
    return Tap{first, std::min(first + 1, sources - 1), at - first};
  };
  cv::Mat scaled(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    const Tap v = tap(y, kHeight, photo.rows);
    for (int x = 0; x < kWidth; ++x) {
      const Tap h = tap(x, kWidth, photo.cols);
      for (int c = 0; c < 3; ++c) {
        // Adding 0.0 lifts the uchar channel to double before it is weighted.
        const auto at = [&](int row, int col) { return photo.at<cv::Vec3b>(row, col)[c] + 0.0; };
        const double top = at(v.first, h.first) * (1 - h.weight) + at(v.first, h.second) * h.weight;
        const double bottom =
            at(v.second, h.first) * (1 - h.weight) + at(v.second, h.second) * h.weight;
        // saturate_cast rounds to the nearest level and clamps to 0..255.
        scaled.at<cv::Vec3b>(y, x)[c] =
            cv::saturate_cast<uchar>(top * (1 - v.weight) + bottom * v.weight);
      }
    }
  }
  return scaled;
}

::testing::AssertionResult PreviewShows(const cv::Mat& shown, const cv::Mat& photo) {
  const int largest = LargestDifference(shown, ScaledIntoPreview(photo));
  // A negative result is LargestDifference's size or type mismatch.
  if (largest >= 0 && largest <= 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (largest < 0 ? "not a 175 x 228 colour picture"
                         : "differs by up to " + std::to_string(largest) + " levels");
}

cv::Mat BgrOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  // The Mat wraps rgb's pixels without copying and uses rgb's own line stride, because Qt lines
  // may be padded. cvtColor writes a new matrix, so the result outlives rgb.
  const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                     static_cast<std::size_t>(rgb.bytesPerLine()));
  cv::Mat bgr;
  cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

int LargestDifference(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) {
    return -1;
  }
  // Two empty pictures of equal size count as identical.
  if (a.empty()) {
    return 0;
  }
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  double largest = 0.0;
  // reshape(1) views all channels as one, so minMaxLoc finds the largest difference over every
  // channel.
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  return static_cast<int>(largest);
}

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads to end of file. A file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace commandtest

namespace commandtest {

// Only the soft limit changes and the hard limit stays. With SIGXFSZ ignored, a write past the
// limit fails with EFBIG instead of ending the process.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  m_previous = limit.rlim_cur;
  m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The limit is restored before the signal action, so no write can pass the lowered limit while
// SIGXFSZ has its previous action.
FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = m_previous;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, m_previousHandler);
}

int DifferingPixels(const cv::Mat& a, const cv::Mat& b, const std::vector<cv::Rect>& skip) {
  if (a.size() != b.size() || a.type() != b.type()) {
    return -1;
  }
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  cv::Mat differs;
  // The 1x3 matrix sums the three channel differences into one uchar channel. The sum saturates at
  // 255 but stays nonzero wherever any channel differs.
  cv::transform(difference, differs, cv::Matx13f(1.0F, 1.0F, 1.0F));
  for (const cv::Rect& r : skip) {
    // Each rectangle is first clipped to the picture, so one that reaches past the edge clears
    // only the part inside.
    differs(r & cv::Rect(0, 0, differs.cols, differs.rows)).setTo(0);
  }
  return cv::countNonZero(differs);
}

std::vector<cv::Rect> ButtonRects(const CVetDlg& dlg) {
  std::vector<cv::Rect> rects;
  for (int id : {IDOK, IDC_SAVE, IDCANCEL}) {
    const RECT r = apptest::ControlRect(dlg, id);
    // RECT corners become an OpenCV origin and size. A missing control gives an empty rectangle at
    // the origin.
    rects.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  return rects;
}

cv::Mat Grab(CVetDlg& dlg) { return BgrOf(platform::RenderWindow(dlg.m_hWnd)); }

HBITMAP ShownScreen(CVetDlg& dlg) {
  // STM_GETIMAGE returns the bitmap handle the picture control holds, for comparison with the
  // dialog's bitmap members.
  return reinterpret_cast<HBITMAP>(dlg.m_stcScreen.SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
}

}  // namespace commandtest
