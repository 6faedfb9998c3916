// What the tests of the open and save commands share: the test program's own program folder,
// a scratch folder of photos, a user who answers the file dialogs, and pixel comparisons.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QMessageBox>

#include "app/vet_dialog.h"
#include "shown_message.h"

namespace commandtest {

// The folder of the running test program, which the open command takes as the program folder,
// and the files in it.
std::string ProgramFolder();
std::string ProgramFile(const char* name);

// What a file dialog showed before it was answered.
struct SeenDialog {
  bool save = false;
  QString title;
  QString offeredName;   // the name box's text when the dialog opened
  QString folder;        // the folder it showed
  QStringList filters;
  bool mustExist = false;
  bool confirmsOverwrite = false;
  bool asked = false;    // the overwrite question came
};

// A message box that came and was answered with its first button.
using SeenMessage = testsupport::ShownMessage;

// One answer of the user: a name typed into the name box (or the box left as it is) and
// confirmed, or a cancel. When the dialog asks before it replaces a file, `replace` answers.
struct Answer {
  std::optional<QString> name;  // none: the name box keeps what it holds
  bool confirm = true;          // false: cancel
  bool replace = true;
  std::optional<QString> folder;  // a folder to go to first
  static Answer Type(const std::string& path) { return {QString::fromStdString(path), true, true, {}}; }
  static Answer Confirm() { return {std::nullopt, true, true, {}}; }
  static Answer ConfirmIn(const std::string& folder) {
    return {std::nullopt, true, true, QString::fromStdString(folder)};
  }
  static Answer Cancel() { return {std::nullopt, false, true, {}}; }
};

// Answers each file dialog that comes, in turn, with the next answer; a dialog that comes when
// no answer is left is cancelled and counted, so that a wrong path through a command shows as
// a failure and never hangs the test.
class User {
 public:
  User();
  ~User();
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  void Will(Answer answer) { m_answers.push_back(std::move(answer)); }
  const std::vector<SeenDialog>& Seen() const { return m_seen; }
  const std::vector<SeenMessage>& Messages() const { return m_messages; }
  int Unexpected() const { return m_unexpected; }
  bool Done() const { return m_answers.empty(); }

 private:
  void AnswerFileDialog();
  void AnswerQuestion();

  // Two timers: the question that accepting a file dialog may bring runs its own event loop
  // inside the first timer's handler, where only another timer can answer it.
  QTimer m_fileTimer;
  QTimer m_questionTimer;
  std::deque<Answer> m_answers;
  bool m_lastReplace = true;
  std::vector<SeenDialog> m_seen;
  std::vector<SeenMessage> m_messages;
  int m_unexpected = 0;
};

// Clicks the open or save button and returns once the command has ended.
void ClickOpen(CVetDlg& dlg);
void ClickSave(CVetDlg& dlg);

// A fresh success screen in the program folder, a scratch folder for photos, and the working
// directory put back afterwards.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
  std::string WriteJpeg(const std::string& name, const cv::Mat& image) const;
  std::string WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) const;
  std::string WriteText(const std::string& name, const std::string& text) const {
    return WriteBytes(name, std::vector<unsigned char>(text.begin(), text.end()));
  }

  // A photo that the engine accepts: a frontal face on a white background.
  std::string FacePhotoFile(const std::string& name = "face.jpg") const;
  // A photo as this system saves it: a JPEG of colour ramps that ends with the vetted mark.
  std::string MarkedPhotoFile(const std::string& name, int width, int height) const;
  // A photo that the engine refuses with `result` (1 to 5).
  std::string RejectedPhotoFile(int result) const;

  std::string m_folder;

 private:
  std::string m_previousDirectory;
};

// The pristine success screen as OpenCV reads it, and the success template as the layer shows it.
cv::Mat PristineSuccessScreen();

// A photo of smooth colour ramps, width x height pixels.
cv::Mat GradientPhoto(int width, int height);

// Where the success screen shows the photo: 175 x 228 pixels from (258, 165).
inline const cv::Rect kPreviewArea(258, 165, 175, 228);

// The photo scaled to 175 x 228 by bilinear interpolation between pixel centres, worked out in
// double precision.
cv::Mat ScaledIntoPreview(const cv::Mat& photo);
// Success when `shown` (a 175 x 228 picture) is `photo` scaled into the preview. OpenCV scales
// in fixed point, which may round a channel one level away from the exact value.
::testing::AssertionResult PreviewShows(const cv::Mat& shown, const cv::Mat& photo);

// Pixels of a window grab as a BGR picture, for comparisons with OpenCV pictures.
cv::Mat BgrOf(const QImage& image);
// The largest difference of one channel between two pictures of equal size; -1 when their
// sizes or types differ.
int LargestDifference(const cv::Mat& a, const cv::Mat& b);

// The bytes of a file.
std::vector<unsigned char> FileBytes(const std::string& path);

}  // namespace commandtest

namespace commandtest {

// Within this scope no file may grow beyond `bytes`: a write past it fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long m_previous = 0;
  void (*m_previousHandler)(int) = nullptr;
};

// The number of pixels at which two pictures differ by any channel, leaving out the rectangles
// in `skip`; -1 when their sizes differ.
int DifferingPixels(const cv::Mat& a, const cv::Mat& b, const std::vector<cv::Rect>& skip = {});

// The rectangles of the window's buttons, which lie over the screen.
std::vector<cv::Rect> ButtonRects(const CVetDlg& dlg);

// The window as the screen shows it, as a BGR picture.
cv::Mat Grab(CVetDlg& dlg);

// The screen that the picture control shows.
HBITMAP ShownScreen(CVetDlg& dlg);

}  // namespace commandtest
