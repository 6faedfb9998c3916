// The open command from the moment the user confirms the file dialog to the success screen on
// the window, against CheckPhotoFile alone on the same photo: the difference is the window's
// own work (composing the success screen, writing its file, making and showing the bitmap).
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include "app/vet_dialog.h"
#include "engine.h"
#include "platform/qtbridge.h"
#include "res/module.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ProgramFile(const char* name) {
  return QCoreApplication::applicationDirPath().toStdString() + "/" + name;
}

// The photos live in a folder of their own, so that the file dialog has little to list.
std::filesystem::path PhotoFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "app-bench";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// A face photo of the given size: the astronaut's head and shoulders on white, laid out at
// 500 x 700 and then scaled to the size, as a JPEG of quality 95, written once per size. A
// marked photo is the same picture with the vetted mark appended, which the engine loads
// without vetting it, so that what the window adds stands out against little else.
const std::string& Photo(int width, int height, bool marked) {
  static std::map<std::tuple<int, int, bool>, std::string> files;
  std::string& path = files[{width, height, marked}];
  if (!path.empty()) {
    return path;
  }
  cv::Mat layout(700, 500, CV_8UC3, cv::Scalar::all(255));
  const cv::Mat astronaut = cv::imread(BRACKWELL_BENCH_ASTRONAUT, cv::IMREAD_COLOR);
  cv::Mat head;
  cv::resize(astronaut(cv::Rect(130, 0, 190, 300)), head, cv::Size(380, 600));
  head.copyTo(layout(cv::Rect(60, 100, 380, 600)));
  cv::Mat photo;
  cv::resize(layout, photo, cv::Size(width, height), 0.0, 0.0, cv::INTER_CUBIC);
  path = (PhotoFolder() / ((marked ? "marked-" : "face-") + std::to_string(width) + "x" +
                           std::to_string(height) + ".jpg"))
             .string();
  cv::imwrite(path, photo, {cv::IMWRITE_JPEG_QUALITY, 95});
  if (marked) {
    AppendVetMark(path.c_str());
  }
  return path;
}

const std::string& PhotoOf(const benchmark::State& state) {
  return Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               state.range(2) != 0);
}

void BM_CheckPhotoFile(benchmark::State& state) {
  const std::string& path = PhotoOf(state);
  const std::string cascade = ProgramFile("haarcascade_frontalface_alt2.xml");
  const std::string config = ProgramFile("photo.ini");
  cv::Mat slot;
  int result = -1;
  for (auto _ : state) {
    result = CheckPhotoFile(cascade.c_str(), config.c_str(), path.c_str(), slot);
    benchmark::DoNotOptimize(slot.data);
  }
  state.counters["result"] = result;
}

// Each iteration opens the photo through the window; the clock runs from the file dialog's
// confirmation until the command has returned and the window has painted the new screen.
void BM_OpenToSuccessScreen(benchmark::State& state) {
  const std::string& path = PhotoOf(state);
  CVetDlg dlg;
  bool success = true;
  QTimer::singleShot(0, [&] {
    QWidget* window = platform::WidgetFromHandle(dlg.m_hWnd);
    QWidget* open = platform::WidgetFromHandle(::GetDlgItem(dlg.m_hWnd, IDOK));
    for (auto _ : state) {
      Clock::time_point confirmed;
      QTimer::singleShot(0, [&] {
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (fileDialog == nullptr) {
          return;
        }
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QString::fromStdString(path));
        confirmed = Clock::now();
        static_cast<QDialog*>(fileDialog)->accept();
      });
      QTest::mouseClick(open, Qt::LeftButton);
      window->repaint();
      const Clock::time_point shown = Clock::now();
      state.SetIterationTime(std::chrono::duration<double>(shown - confirmed).count());
      success = success && dlg.m_btnSave.IsWindowVisible() && !dlg.m_pPhoto.empty();
    }
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  state.counters["success"] = success ? 1 : 0;
}

// Width, height, and whether the photo carries the vetted mark.
void Photos(benchmark::internal::Benchmark* b) {
  b->Args({600, 800, 0})->Args({3000, 4000, 0})->Args({295, 413, 1})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CheckPhotoFile)->Apply(Photos);
BENCHMARK(BM_OpenToSuccessScreen)->Apply(Photos)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::InstallFontSubstitutions();
  platform::SetResourceModule(&BrackwellResourceModule());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::SetResourceModule(nullptr);
  return 0;
}
