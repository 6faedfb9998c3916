// The re-encode of a saved photo against its floor: one libjpeg decode of the same file and one
// encode of the same pixels at quality 40, with the same file input and output.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine.h"
#include "jpeg_guards.h"

namespace {

namespace fs = std::filesystem;

// A folder of photos already re-encoded once, so that the floor and the re-encode start from the
// same kind of file; removed at exit.
class PhotoFolder {
 public:
  PhotoFolder() {
    std::string dir = (fs::temp_directory_path() / "reencode_bench.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) std::abort();
    dir_ = dir;
  }
  ~PhotoFolder() { fs::remove_all(dir_); }

  // A photo-like picture (smooth shading with fine noise) of the given size, saved by OpenCV and
  // re-encoded once.
  std::string Photo(int width, int height) {
    const std::string path = (dir_ / (std::to_string(width) + "x" + std::to_string(height) + ".jpg")).string();
    if (!fs::exists(path)) {
      cv::Mat noise(height, width, CV_8UC3);
      cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(40));
      cv::Mat picture(height, width, CV_8UC3);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<unsigned char>(200 * x / width),
                                                  static_cast<unsigned char>(180 * y / height), 120);
      picture += noise;
      cv::GaussianBlur(picture, picture, {3, 3}, 0);
      cv::imwrite(path, picture);
      ReencodeJpeg(path.c_str(), 40.0f);
    }
    return path;
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

PhotoFolder& Folder() {
  static PhotoFolder folder;
  return folder;
}

// The floor: decode `source` into one buffer and encode that buffer into `target` at quality 40.
void DecodeAndEncode(const char* source, const char* target) {
  jpeg_error_mgr errors{};
  jpeg_decompress_struct in{};
  in.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&in);
  const FilePtr input(std::fopen(source, "rb"));
  jpeg_stdio_src(&in, input.get());
  jpeg_read_header(&in, TRUE);
  in.out_color_space = JCS_RGB;
  jpeg_start_decompress(&in);
  const std::size_t stride = std::size_t{in.output_width} * 3;
  const std::unique_ptr<JSAMPLE[]> pixels(new JSAMPLE[stride * in.output_height]);
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = pixels.get() + in.output_scanline * stride;
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);

  jpeg_compress_struct out{};
  out.err = jpeg_std_error(&errors);
  jpeg_create_compress(&out);
  const FilePtr output(std::fopen(target, "wb"));
  jpeg_stdio_dest(&out, output.get());
  out.image_width = in.output_width;
  out.image_height = in.output_height;
  out.input_components = 3;
  out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&out);
  jpeg_set_quality(&out, 40, FALSE);
  jpeg_start_compress(&out, TRUE);
  while (out.next_scanline < out.image_height) {
    JSAMPROW row = pixels.get() + out.next_scanline * stride;
    jpeg_write_scanlines(&out, &row, 1);
  }
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
}

void BM_DecodeEncodeFloor(benchmark::State& state) {
  const std::string source = Folder().Photo(static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1)));
  const std::string target = Folder().Path("floor.jpg").string();
  for (auto _ : state) DecodeAndEncode(source.c_str(), target.c_str());
}

void BM_ReencodeJpeg(benchmark::State& state) {
  const std::string source = Folder().Photo(static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1)));
  // Re-encoding its own output again and again keeps the file of the same kind.
  const std::string target = Folder().Path("reencoded.jpg").string();
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  for (auto _ : state) ReencodeJpeg(target.c_str(), 40.0f);
}

// Both in turn within each iteration, so that a load from elsewhere on the machine weighs on
// both alike: the time is the re-encode's, "floor_ms" the floor's and "ratio" the one over the
// other.
void BM_ReencodeOverFloor(benchmark::State& state) {
  const std::string source = Folder().Photo(static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1)));
  const std::string floorTarget = Folder().Path("floor.jpg").string();
  const std::string target = Folder().Path("reencoded.jpg").string();
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  using Clock = std::chrono::steady_clock;
  Clock::duration floorTotal{};
  Clock::duration reencodeTotal{};
  for (auto _ : state) {
    const auto start = Clock::now();
    DecodeAndEncode(source.c_str(), floorTarget.c_str());
    const auto middle = Clock::now();
    ReencodeJpeg(target.c_str(), 40.0f);
    const auto end = Clock::now();
    floorTotal += middle - start;
    reencodeTotal += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
  }
  const double floorSeconds = std::chrono::duration<double>(floorTotal).count();
  const double reencodeSeconds = std::chrono::duration<double>(reencodeTotal).count();
  state.counters["floor_ms"] = benchmark::Counter(1000 * floorSeconds / static_cast<double>(state.iterations()));
  state.counters["ratio"] = reencodeSeconds / floorSeconds;
}

BENCHMARK(BM_ReencodeOverFloor)
    ->Args({295, 413})
    ->Args({3000, 4000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEncodeFloor)->Args({295, 413})->Args({3000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReencodeJpeg)->Args({295, 413})->Args({3000, 4000})->Unit(benchmark::kMillisecond);

}  // namespace
