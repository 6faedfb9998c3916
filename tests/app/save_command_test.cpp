// The save command through the real window: every state it can meet, the completed name, the
// saved file's form, writes that fail, and the exit.
#include <algorithm>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <QtTest/QTest>

#include "app/commands.h"
#include "app/vet_dialog.h"
#include "command_fixture.h"
#include "engine.h"
#include "harness.h"
#include "jpeg_sources.h"

namespace commandtest {
namespace {

using apptest::kLeftRunning;
using apptest::RunModal;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

const Segment* FirstOf(const std::vector<Segment>& segments, unsigned char marker) {
  const auto found = std::find_if(segments.begin(), segments.end(),
                                  [marker](const Segment& s) { return s.marker == marker; });
  return found != segments.end() ? &*found : nullptr;
}

std::vector<Bytes> TablesOf(const std::vector<Segment>& segments) {
  std::vector<Bytes> tables;
  for (const Segment& s : segments) {
    if (s.marker == 0xDB) {
      tables.push_back(s.payload);
    }
  }
  return tables;
}

// A saved photo: a baseline JPEG of the size, 4:2:0, with libjpeg's quantisation tables for
// quality 40 and a JFIF header in dots per inch, followed by exactly one vetted mark.
void ExpectSavedPhoto(const Bytes& saved, int width, int height) {
  ASSERT_GE(saved.size(), kVetMarkSize);
  EXPECT_TRUE(std::equal(std::begin(kVetMark), std::end(kVetMark), saved.end() - kVetMarkSize));
  std::size_t trailing = 0;
  const std::vector<Segment> segments = WalkJpeg(saved, &trailing);
  ASSERT_FALSE(segments.empty()) << "no well-formed JPEG";
  EXPECT_EQ(trailing, kVetMarkSize) << "one mark after the end of the picture";

  const Segment* jfif = FirstOf(segments, 0xE0);
  ASSERT_NE(jfif, nullptr);
  ASSERT_GE(jfif->payload.size(), 12U);
  EXPECT_EQ(jfif->payload[7], 1) << "density in dots per inch";
  EXPECT_EQ(jfif->payload[8] << 8 | jfif->payload[9], 96);
  EXPECT_EQ(jfif->payload[10] << 8 | jfif->payload[11], 96);

  EXPECT_EQ(FirstOf(segments, 0xC2), nullptr) << "not progressive";
  const Segment* frame = FirstOf(segments, 0xC0);
  ASSERT_NE(frame, nullptr) << "a baseline frame";
  ASSERT_EQ(frame->payload.size(), 15U);
  EXPECT_EQ(frame->payload[1] << 8 | frame->payload[2], height);
  EXPECT_EQ(frame->payload[3] << 8 | frame->payload[4], width);
  EXPECT_EQ(frame->payload[7], 0x22) << "Y sampled 2 x 2";
  EXPECT_EQ(frame->payload[10], 0x11);
  EXPECT_EQ(frame->payload[13], 0x11);

  SourceSpec reference;
  reference.width = 16;
  reference.height = 16;
  reference.quality = 40;
  EXPECT_EQ(TablesOf(segments), TablesOf(WalkJpeg(MakeJpeg(reference))))
      << "the quantisation tables of quality 40";
}

// Where the window stands before the save command runs.
enum class Before { SuccessWithPhoto, StartEmpty, SuccessEmpty };

// One row of the table of states: the state before, the answer to the save dialog, and what
// the window and the folder hold afterwards.
struct StateRow {
  const char* name;
  Before before;
  bool confirm;
  bool startAfter;  // else the success screen of the last open
  bool photoAfter;
  bool written;
};

class SaveCommand : public CommandTest {
 protected:
  // Brings the window into `before` from a successful open of the face photo. An empty slot
  // comes from a save; the success screen with an empty slot from a cancelled save after it.
  void Reach(CVetDlg& dlg, User& user, Before before) {
    user.Will(Answer::Type(FacePhotoFile()));
    ClickOpen(dlg);
    ASSERT_FALSE(dlg.m_pPhoto.empty());
    if (before == Before::SuccessWithPhoto) {
      return;
    }
    user.Will(Answer::Type(PathOf("earlier.jpg")));
    ClickSave(dlg);
    ASSERT_TRUE(dlg.m_pPhoto.empty());
    if (before == Before::SuccessEmpty) {
      user.Will(Answer::Cancel());
      ClickSave(dlg);
    }
  }
};

TEST_F(SaveCommand, EveryStateOfTheWindow) {
  const StateRow rows[] = {
      {"success, photo, confirmed", Before::SuccessWithPhoto, true, true, false, true},
      {"success, photo, cancelled", Before::SuccessWithPhoto, false, false, true, false},
      {"start, empty, confirmed", Before::StartEmpty, true, true, false, false},
      {"start, empty, cancelled", Before::StartEmpty, false, false, false, false},
      {"success, empty, confirmed", Before::SuccessEmpty, true, false, false, false},
      {"success, empty, cancelled", Before::SuccessEmpty, false, false, false, false},
  };
  for (const StateRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string target = PathOf(std::string("row-") + std::to_string(&row - rows) + ".jpg");
    CVetDlg dlg;
    User user;
    RunModal(dlg, [&] {
      Reach(dlg, user, row.before);
      HBITMAP hbmSuccess = dlg.m_hbmSuccess;
      const void* photo = dlg.m_pPhoto.data;
      user.Will(row.confirm ? Answer::Type(target) : Answer::Cancel());
      ClickSave(dlg);
      EXPECT_EQ(ShownScreen(dlg), row.startAfter ? dlg.m_hbmStart : hbmSuccess);
      EXPECT_EQ(dlg.m_hbmSuccess, hbmSuccess);
      EXPECT_EQ(dlg.m_pPhoto.data, row.photoAfter ? photo : nullptr);
      EXPECT_TRUE(dlg.m_btnSave.IsWindowVisible());
    });
    EXPECT_EQ(Exists(target), row.written);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(user.Unexpected(), 0);
  }
}

TEST_F(SaveCommand, OffersItsNameAndWritesAMarkedJpegOfQualityForty) {
  constexpr const char* kOffered = "报名照片.jpg";
  CVetDlg dlg;
  User user;
  QString shownFolder;
  std::vector<unsigned char> saved;
  RunModal(dlg, [&] {
    Reach(dlg, user, Before::SuccessWithPhoto);
    // The offered name confirmed as it stands, in the scratch folder.
    user.Will(Answer::ConfirmIn(m_folder));
    ClickSave(dlg);
    ASSERT_EQ(user.Seen().size(), 2U);
    const SeenDialog& seen = user.Seen().back();
    EXPECT_TRUE(seen.save);
    EXPECT_TRUE(seen.confirmsOverwrite);
    EXPECT_FALSE(seen.asked);
    EXPECT_EQ(seen.offeredName, QString::fromUtf8(kOffered));
    EXPECT_EQ(seen.filters, QStringList{"jpg(*.jpg;*.jpeg;*.jpe;*.jfif) (*jpg *jpeg *jpe *jfif)"});
    const std::string path = PathOf(kOffered);
    ASSERT_TRUE(Exists(path)) << path;
    saved = FileBytes(path);

    // Opened again, the saved photo is taken as vetted, at its own size.
    user.Will(Answer::Type(path));
    ClickOpen(dlg);
    EXPECT_TRUE(dlg.m_btnSave.IsWindowVisible());
    EXPECT_EQ(dlg.m_pPhoto.size(), cv::Size(295, 413));
    EXPECT_EQ(ProbePhotoFile(path.c_str()), kProbeMarked);
  });
  ExpectSavedPhoto(saved, 295, 413);
}

// A photo opened as already vetted is saved at its own size, re-encoded once more, and ends
// with one mark, not two.
TEST_F(SaveCommand, AlreadyVettedPhotoKeepsItsSizeAndGetsOneMark) {
  const std::string marked = MarkedPhotoFile("marked.jpg", 400, 300);
  CVetDlg dlg;
  User user;
  user.Will(Answer::Type(marked));
  user.Will(Answer::Type(PathOf("again.jpg")));
  RunModal(dlg, [&] {
    ClickOpen(dlg);
    ClickSave(dlg);
  });
  ExpectSavedPhoto(FileBytes(PathOf("again.jpg")), 400, 300);
}

TEST(CompleteJpgName, AppendsTheEndingUnlessTheLastFourBytesAreExactlyIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"/d/photo", "/d/photo.jpg"},           {"/d/photo.JPG", "/d/photo.JPG.jpg"},
      {"/d/photo.Jpg", "/d/photo.Jpg.jpg"},   {"/d/photo.jpeg", "/d/photo.jpeg.jpg"},
      {"/d/报名照片.jpg", "/d/报名照片.jpg"}, {"/d/a.jpg", "/d/a.jpg"},
      {".jpg", ".jpg"},                       {"jpg", "jpg.jpg"},
      {"", ".jpg"},
  };
  for (const auto& [given, completed] : cases) {
    EXPECT_STREQ(CompleteJpgName(given), completed) << given;
  }
}

// The name typed into the dialog, completed, is the file written; nothing is written under
// the name as typed when it differs.
TEST_F(SaveCommand, TypedNamesGetTheJpgEnding) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo", "photo.jpg"},
      {"photo.JPG", "photo.JPG.jpg"},
      {"photo.jpeg", "photo.jpeg.jpg"},
      {"报名照片.jpg", "报名照片.jpg"},
  };
  for (const auto& [typed, written] : cases) {
    SCOPED_TRACE(typed);
    CVetDlg dlg;
    User user;
    RunModal(dlg, [&] {
      Reach(dlg, user, Before::SuccessWithPhoto);
      user.Will(Answer::Type(PathOf(typed)));
      ClickSave(dlg);
    });
    EXPECT_EQ(ProbePhotoFile(PathOf(written).c_str()), kProbeMarked);
    if (std::string(typed) != written) {
      EXPECT_FALSE(Exists(PathOf(typed)));
    }
    EXPECT_EQ(user.Unexpected(), 0);
  }
}

// When the completed name is a file that exists, the dialog comes again with that name, so
// its own question guards the file; cancelling it is a cancelled save.
TEST_F(SaveCommand, ACompletedNameThatExistsIsAskedAboutAgain) {
  struct Case {
    const char* what;
    Answer second;
    bool replaced;
  };
  const Case cases[] = {
      {"replace", Answer::Confirm(), true},
      {"cancel", Answer::Cancel(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string existing = WriteText("taken.jpg", "an earlier file");
    CVetDlg dlg;
    User user;
    RunModal(dlg, [&] {
      Reach(dlg, user, Before::SuccessWithPhoto);
      HBITMAP hbmSuccess = dlg.m_hbmSuccess;
      const void* photo = dlg.m_pPhoto.data;
      user.Will(Answer::Type(PathOf("taken")));
      user.Will(c.second);
      ClickSave(dlg);
      ASSERT_EQ(user.Seen().size(), 3U);
      EXPECT_EQ(user.Seen()[2].offeredName, QStringLiteral("taken.jpg"));
      EXPECT_EQ(user.Seen()[2].folder.toStdString(), m_folder);
      EXPECT_EQ(user.Seen()[2].asked, c.replaced);
      EXPECT_EQ(ShownScreen(dlg), c.replaced ? dlg.m_hbmStart : hbmSuccess);
      EXPECT_EQ(dlg.m_pPhoto.data, c.replaced ? nullptr : photo);
    });
    EXPECT_EQ(ProbePhotoFile(existing.c_str()), c.replaced ? kProbeMarked : kProbeNotJpeg);
    EXPECT_FALSE(Exists(PathOf("taken")));
    EXPECT_TRUE(user.Done());
    std::filesystem::remove(existing);
  }
}

// A save whose write or re-encode fails is no save: the photo stays, the success screen comes
// back, the user is told in an error box to choose another place, and a save to another place
// then succeeds.
TEST_F(SaveCommand, AFailedWriteKeepsThePhotoForAnotherPlace) {
  struct Case {
    const char* what;
    std::string path;
    unsigned long fileSizeLimit;  // 0: none
  };
  // OpenCV writes into it, but it is no file that the re-encode can rewrite.
  const std::string device = PathOf("device.jpg");
  std::filesystem::create_symlink("/dev/null", device);
  const Case cases[] = {
      {"a folder that does not exist", PathOf("missing/photo.jpg"), 0},
      {"a full disk", PathOf("full.jpg"), 2048},
      {"a name that is no regular file", device, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVetDlg dlg;
    User user;
    RunModal(dlg, [&] {
      Reach(dlg, user, Before::SuccessWithPhoto);
      HBITMAP hbmSuccess = dlg.m_hbmSuccess;
      const void* photo = dlg.m_pPhoto.data;
      dlg.m_stcScreen.SetBitmap(dlg.m_hbmReject3);  // so that setting the screen again shows
      user.Will(Answer::Type(c.path));
      if (c.fileSizeLimit != 0) {
        FileSizeLimit full(c.fileSizeLimit);
        ClickSave(dlg);
      } else {
        ClickSave(dlg);
      }
      EXPECT_EQ(ShownScreen(dlg), hbmSuccess);
      EXPECT_EQ(dlg.m_pPhoto.data, photo);
      EXPECT_TRUE(dlg.m_btnSave.IsWindowVisible());
      ASSERT_EQ(user.Messages().size(), 1U);
      const SeenMessage& message = user.Messages().front();
      EXPECT_EQ(message.text, QString::fromUtf8("照片保存失败，请选择其他位置保存。"));
      EXPECT_EQ(message.icon, QMessageBox::Critical);
      EXPECT_EQ(message.buttons, QStringList{QString::fromUtf8("确定")});
      EXPECT_EQ(message.owner, apptest::Widget(dlg));

      user.Will(Answer::Type(PathOf("elsewhere.jpg")));
      ClickSave(dlg);
      EXPECT_EQ(ShownScreen(dlg), dlg.m_hbmStart);
      EXPECT_TRUE(dlg.m_pPhoto.empty());
      EXPECT_EQ(user.Messages().size(), 1U) << "a save that succeeds says nothing";
    });
    EXPECT_NE(ProbePhotoFile(c.path.c_str()), kProbeMarked);
    EXPECT_EQ(ProbePhotoFile(PathOf("elsewhere.jpg").c_str()), kProbeMarked);
    std::filesystem::remove(PathOf("elsewhere.jpg"));
  }
}

// The exit with a vetted photo in the slot writes nothing.
TEST_F(SaveCommand, ExitWithAPhotoWritesNothing) {
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_unknown}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "exit button");
    const std::string face = FacePhotoFile();
    CVetDlg dlg;
    User user;
    const int result = RunModal(dlg, [&] {
      user.Will(Answer::Type(face));
      ClickOpen(dlg);
      ASSERT_FALSE(dlg.m_pPhoto.empty());
      if (key == Qt::Key_Escape) {
        apptest::PressKey(dlg, key);
      } else {
        QTest::mouseClick(apptest::Control(dlg, IDCANCEL), Qt::LeftButton);
      }
    });
    EXPECT_EQ(result, IDCANCEL);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"face.jpg"});
    EXPECT_EQ(user.Unexpected(), 0);
  }
}

}  // namespace
}  // namespace commandtest
