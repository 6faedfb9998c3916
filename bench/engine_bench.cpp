// CheckPhotoFile on a photo with one face, against the floor that no vetting can go below:
// decoding the file, loading a fresh detector from its data file, the equalised grey image and
// one detector pass with the vetting's parameters.
//
// Three ways to run it:
// - with no arguments of its own: Google Benchmark, the vetting and the floor in turn within
//   each iteration of one process ("repeated": the time is the vetting's, floor_ms the floor's,
//   ratio the one over the other);
// - --fresh=N [--size=WxH] [--times=K]: N pairs of fresh processes for each photo size (600 x 800
//   and 3000 x 4000, or the one given), K vettings or K floors in each, in turn; it prints
//   medians of the time of the last call and of the memory figures, and the medians of the
//   pairs' ratios;
// - --one=vetting|floor --photo=PATH [--times=K]: the child that --fresh starts; K calls, then
//   one line: the last call's milliseconds, the peak resident memory of the process, and the
//   resident memory held after the calls returned, before and after malloc_trim, in KiB.
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "engine.h"
#include "internal.h"
#include "jpeg_guards.h"

namespace {

using Clock = std::chrono::steady_clock;

// A white photo of the given size with the astronaut's head and shoulders on it, the face about
// 0.37 of the photo's width wide, written as a JPEG of quality 95 once per size and process.
std::map<int, std::string>& PhotoFiles() {
  static std::map<int, std::string> files;
  return files;
}

const std::string& FacePhotoFile(int width, int height) {
  std::string& path = PhotoFiles()[width];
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
            ("engine-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + "x" +
             std::to_string(height) + ".jpg"))
               .string();
    cv::imwrite(path, photo, {cv::IMWRITE_JPEG_QUALITY, 95});
  }
  return path;
}

// The floor, every step of it timed: decode, a detector loaded from its file, grey, equalised,
// one pass with the vetting's scale factor, neighbours and least size.
std::size_t Floor(const std::string& path) {
  const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  cv::CascadeClassifier cascade(BRACKWELL_BENCH_CASCADE);
  cv::Mat grey;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  std::vector<cv::Rect> faces;
  cascade.detectMultiScale(grey, faces, 1.1, 2, 0, cv::Size(30, 30));
  return faces.size();
}

int Vetting(const std::string& path, cv::Mat& slot) {
  return CheckPhotoFile(BRACKWELL_BENCH_CASCADE, BRACKWELL_BENCH_PHOTO_INI, path.c_str(), slot);
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Both in turn within each iteration, so that a load from elsewhere on the machine weighs on
// both alike; which goes first alternates.
void BM_VettingOverFloor(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  cv::Mat slot;
  int result = -1;
  Clock::duration floorTotal{};
  Clock::duration vettingTotal{};
  bool floorFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if ((turn == 0) == floorFirst) {
        benchmark::DoNotOptimize(Floor(path));
        floorTotal += Clock::now() - start;
      } else {
        result = Vetting(path, slot);
        benchmark::DoNotOptimize(slot.data);
        const Clock::duration took = Clock::now() - start;
        vettingTotal += took;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
      }
    }
    floorFirst = !floorFirst;
  }
  state.counters["floor_ms"] =
      Milliseconds(floorTotal) / static_cast<double>(state.iterations());
  state.counters["ratio"] = Milliseconds(vettingTotal) / Milliseconds(floorTotal);
  state.counters["result"] = result;
}

// The engine's own steps around the decode and the detector pass, timed apart from those two so
// that machine load on the detector's threads does not drown them: configuration, background,
// grey image, pruning and grouping of the same raw hits, crop, margins and the scaled output.
void BM_EngineOwnWork(benchmark::State& state) {
  const std::string& path =
      FacePhotoFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  std::vector<cv::Rect> rawHits;
  {
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::equalizeHist(grey, grey);
    cv::CascadeClassifier(BRACKWELL_BENCH_CASCADE)
        .detectMultiScale(grey, rawHits, 1.1, 0, 0, cv::Size(30, 30));
  }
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

// Reading and parsing the detector's data file and building a classifier from it, which the
// floor does once in every call.
void BM_DetectorLoad(benchmark::State& state) {
  for (auto _ : state) {
    cv::CascadeClassifier cascade(BRACKWELL_BENCH_CASCADE);
    benchmark::DoNotOptimize(cascade.empty());
  }
}

BENCHMARK(BM_VettingOverFloor)
    ->Args({600, 800})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_VettingOverFloor)
    ->Args({3000, 4000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_EngineOwnWork)->Args({600, 800})->Args({3000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectorLoad)->Unit(benchmark::kMillisecond);
// Interleaved so that both see the same machine load.
BENCHMARK(BM_Imread)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeColourPhoto)->Args({600, 800})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Imread)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeColourPhoto)->Args({3000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

// A figure of this process from /proc/self/status, in KiB.
long StatusKiB(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
        line[key.size()] == ':') {
      return std::atol(line.c_str() + key.size() + 1);
    }
  }
  return -1;
}

std::string Option(int argc, char** argv, std::string_view name) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, name.size()) == name && arg.size() > name.size() && arg[name.size()] == '=') {
      return std::string(arg.substr(name.size() + 1));
    }
  }
  return {};
}

// The child: K calls in this fresh process, then its line of figures.
int RunOne(const std::string& what, const std::string& path, int times) {
  cv::Mat slot;
  double lastMs = 0;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    if (what == "floor") {
      benchmark::DoNotOptimize(Floor(path));
    } else {
      benchmark::DoNotOptimize(Vetting(path, slot));
    }
    lastMs = Milliseconds(Clock::now() - start);
  }
  const long held = StatusKiB("VmRSS");
  malloc_trim(0);
  std::printf("%.3f %ld %ld %ld\n", lastMs, StatusKiB("VmHWM"), held, StatusKiB("VmRSS"));
  return 0;
}

struct Figures {
  double ms = 0;
  double peak = 0, held = 0, heldTrimmed = 0;  // MiB
};

bool RunChild(const char* self, const std::string& what, const std::string& path, int times,
              Figures& out) {
  int fds[2];
  if (pipe(fds) != 0) {
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    const std::string one = "--one=" + what, photo = "--photo=" + path,
                      count = "--times=" + std::to_string(times);
    execl(self, self, one.c_str(), photo.c_str(), count.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long peak = 0, held = 0, trimmed = 0;
  if (std::sscanf(text.c_str(), "%lf %ld %ld %ld", &out.ms, &peak, &held, &trimmed) != 4) {
    return false;
  }
  out.peak = static_cast<double>(peak) / 1024;
  out.held = static_cast<double>(held) / 1024;
  out.heldTrimmed = static_cast<double>(trimmed) / 1024;
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The parent: pairs of fresh processes, in turn, for each size.
int RunFresh(const char* self, int pairs, int times, const std::vector<cv::Size>& sizes) {
  std::printf("%-10s %5s | %9s %9s %6s | %8s %8s %6s | %8s %8s %6s | %8s %8s %6s\n", "photo",
              "calls", "floor ms", "vet ms", "ratio", "floor pk", "vet pk", "ratio", "floor hd",
              "vet hd", "diff", "floor ht", "vet ht", "diff");
  for (const cv::Size size : sizes) {
    const std::string& path = FacePhotoFile(size.width, size.height);
    std::vector<double> floorMs, vetMs, timeRatio, floorPeak, vetPeak, peakRatio, floorHeld,
        vetHeld, heldDiff, floorTrim, vetTrim, trimDiff;
    for (int i = 0; i < pairs; ++i) {
      Figures floor, vet;
      const bool floorFirst = i % 2 == 0;
      if (!RunChild(self, floorFirst ? "floor" : "vetting", path, times, floorFirst ? floor : vet) ||
          !RunChild(self, floorFirst ? "vetting" : "floor", path, times, floorFirst ? vet : floor)) {
        std::fprintf(stderr, "a child process failed\n");
        return 1;
      }
      floorMs.push_back(floor.ms);
      vetMs.push_back(vet.ms);
      timeRatio.push_back(vet.ms / floor.ms);
      floorPeak.push_back(floor.peak);
      vetPeak.push_back(vet.peak);
      peakRatio.push_back(vet.peak / floor.peak);
      floorHeld.push_back(floor.held);
      vetHeld.push_back(vet.held);
      heldDiff.push_back(vet.held - floor.held);
      floorTrim.push_back(floor.heldTrimmed);
      vetTrim.push_back(vet.heldTrimmed);
      trimDiff.push_back(vet.heldTrimmed - floor.heldTrimmed);
    }
    std::printf("%4dx%-5d %5d | %9.1f %9.1f %6.3f | %8.1f %8.1f %6.3f | %8.1f %8.1f %6.1f | %8.1f %8.1f %6.1f\n",
                size.width, size.height, times, Median(floorMs), Median(vetMs), Median(timeRatio),
                Median(floorPeak), Median(vetPeak), Median(peakRatio), Median(floorHeld),
                Median(vetHeld), Median(heldDiff), Median(floorTrim), Median(vetTrim),
                Median(trimDiff));
    std::fflush(stdout);
    std::filesystem::remove(path);
  }
  std::printf("ms: the last call; pk: peak resident MiB of the process; hd: resident MiB after the "
              "calls; ht: the same after malloc_trim; ratio and diff: medians over the pairs\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string one = Option(argc, argv, "--one");
  const std::string times = Option(argc, argv, "--times");
  const int count = times.empty() ? 1 : std::max(1, std::atoi(times.c_str()));
  if (!one.empty()) {
    return RunOne(one, Option(argc, argv, "--photo"), count);
  }
  const std::string fresh = Option(argc, argv, "--fresh");
  if (!fresh.empty()) {
    std::vector<cv::Size> sizes = {cv::Size(600, 800), cv::Size(3000, 4000)};
    const std::string size = Option(argc, argv, "--size");
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
      sizes = {cv::Size(width, height)};
    }
    return RunFresh("/proc/self/exe", std::max(1, std::atoi(fresh.c_str())), count, sizes);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [width, path] : PhotoFiles()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return 0;
}
