// CheckPhotoFile on a photo with one face, against the floor that no vetting can go below:
// decoding the file and one detector pass with the same parameters on the same grey image.
#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "engine.h"
#include "internal.h"
#include "jpeg_guards.h"

namespace {

// A white photo of the given size with the astronaut's head and shoulders on it, the face about
// 0.37 of the photo's width wide, written once per size as a JPEG of quality 95.
const std::string& FacePhotoFile(int width, int height) {
  static std::map<int, std::string> files;
  std::string& path = files[width];
  if (path.empty()) {
    const cv::Mat astronaut = cv::imread(BRACKWELL_BENCH_ASTRONAUT, cv::IMREAD_COLOR);
    const double scale = width / 250.0;  // the astronaut's 92-pixel face becomes 0.37 wide
    cv::Mat head;
    cv::resize(astronaut(cv::Rect(130, 0, 190, 300)), head, cv::Size(), scale, scale,
               cv::INTER_LINEAR);
    cv::Mat photo(height, width, CV_8UC3, cv::Scalar::all(255));
    const int x = (width - head.cols) / 2;
    head.copyTo(photo(cv::Rect(x, height - head.rows, head.cols, head.rows)));
    path = (std::filesystem::temp_directory_path() /
            ("engine-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg"))
               .string();
    cv::imwrite(path, photo, {cv::IMWRITE_JPEG_QUALITY, 95});
  }
  return path;
}

void BM_CheckPhotoFile(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  cv::Mat slot;
  int result = -1;
  for (auto _ : state) {
    result = CheckPhotoFile(BRACKWELL_BENCH_CASCADE, BRACKWELL_BENCH_PHOTO_INI, path.c_str(), slot);
    benchmark::DoNotOptimize(slot.data);
  }
  state.counters["result"] = result;
}

cv::Mat EqualisedGrey(const std::string& path) {
  cv::Mat grey;
  cv::cvtColor(cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION), grey,
               cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  return grey;
}

// The floor: decode the file, then one detector pass on the grey image. Every vetting loads the
// detector anew, and a new detector's first pass also allocates and touches its buffers for
// every scale, so the detector is made fresh (outside the timed part) for each iteration.
void BM_Floor(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const cv::Mat grey = EqualisedGrey(path);
  std::vector<cv::Rect> hits;
  for (auto _ : state) {
    cv::CascadeClassifier cascade(BRACKWELL_BENCH_CASCADE);
    const auto start = std::chrono::steady_clock::now();
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    benchmark::DoNotOptimize(photo.data);
    cascade.detectMultiScale(grey, hits, 1.1, 0, 0, cv::Size(30, 30));
    benchmark::DoNotOptimize(hits.data());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// The same with one detector kept across iterations, whose buffers are already in place: what
// a detector that stayed loaded between vettings would cost.
void BM_FloorWarmDetector(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const cv::Mat grey = EqualisedGrey(path);
  cv::CascadeClassifier cascade(BRACKWELL_BENCH_CASCADE);
  std::vector<cv::Rect> hits;
  cascade.detectMultiScale(grey, hits, 1.1, 0, 0, cv::Size(30, 30));
  for (auto _ : state) {
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    benchmark::DoNotOptimize(photo.data);
    cascade.detectMultiScale(grey, hits, 1.1, 0, 0, cv::Size(30, 30));
    benchmark::DoNotOptimize(hits.data());
  }
}

// The engine's own steps around the decode and the detector pass, timed apart from those two so
// that machine load on the detector's threads does not drown them: configuration, background,
// grey image, pruning and grouping of the same raw hits, crop, margins and the scaled output.
void BM_EngineOwnWork(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  std::vector<cv::Rect> rawHits;
  cv::CascadeClassifier(BRACKWELL_BENCH_CASCADE)
      .detectMultiScale(EqualisedGrey(path), rawHits, 1.1, 0, 0, cv::Size(30, 30));
  for (auto _ : state) {
    const VetParams p = ReadVetParams(BRACKWELL_BENCH_PHOTO_INI);
    benchmark::DoNotOptimize(ClassifyBackground(photo, p.blue_h_min, p.blue_h_max, p.red_h_min,
                                                p.red_h_max, p.i_min, p.i_max, p.s_min,
                                                p.s_max));
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> faces = rawHits;
    PruneFlatWindows(grey, faces);
    cv::groupRectangles(faces, 1, 0.2);
    const cv::Rect face = PickLargestFace(faces);
    const cv::Rect crop = LayCrop(face, photo.cols, photo.rows, p.dst_width, p.dst_height);
    benchmark::DoNotOptimize(MarginsPass(face, crop, p));
    cv::Mat output;
    cv::resize(photo(crop), output, cv::Size(p.dst_width, p.dst_height), 0.0, 0.0,
               cv::INTER_LINEAR);
    benchmark::DoNotOptimize(output.data);
  }
  state.counters["raw_hits"] = static_cast<double>(rawHits.size());
}

// Loading the detector's data, which every vetting does once and the floor leaves out.
void BM_DetectorLoad(benchmark::State& state) {
  for (auto _ : state) {
    cv::CascadeClassifier cascade(BRACKWELL_BENCH_CASCADE);
    benchmark::DoNotOptimize(cascade.empty());
  }
}

// The engine's decoder, which every vetting runs once, against the imread it stands in for.
void BM_DecodeColourPhoto(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    const FileDescriptor file(OpenRegularFile(path.c_str(), O_RDONLY));
    cv::Mat photo = DecodeColourPhoto(file.get());
    benchmark::DoNotOptimize(photo.data);
  }
}

void BM_Imread(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    benchmark::DoNotOptimize(photo.data);
  }
}

}  // namespace

BENCHMARK(BM_DetectorLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
// Interleaved by size so that both sides of a comparison see the same machine load.
BENCHMARK(BM_Floor)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_CheckPhotoFile)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EngineOwnWork)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorWarmDetector)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Floor)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CheckPhotoFile)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EngineOwnWork)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorWarmDetector)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Interleaved so that both see the same machine load.
BENCHMARK(BM_Imread)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeColourPhoto)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Imread)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeColourPhoto)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
