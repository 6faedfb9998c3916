// Helpers shared by the engine's own files; not part of the engine's interface.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

// Truncation toward zero. Values beyond the range of int saturate and NaN gives 0, so that no
// conversion is ever undefined, whatever the configuration or the file holds.
int TruncateToInt(double value);

// Turns OpenCV's own log lines off; safe to call from every entry point.
void SilenceOpenCvLogging();

// The face detector's data file, parsed. After it is made it is only read, by several threads
// at once: each builds a classifier of its own from `storage`.
struct CascadeFile {
  std::string path;
  // False for a file that only the older cascade format reader takes; `storage` is then closed
  // and the detector loads the file itself.
  bool currentFormat = false;
  cv::FileStorage storage;
  cv::Size window;  // the cascade's own window size
  // One classifier kept with its buffers for photos of up to kWarmScanPixels: a fresh
  // classifier's first scan spends much of its time making and first touching its buffers, and
  // those of a small photo are small enough to keep. One scan at a time takes it.
  mutable std::mutex warmMutex;
  mutable std::optional<cv::CascadeClassifier> warm;
};

// The largest photo, in pixels, that the kept classifier scans (768 x 1024 and a little more);
// its buffers then stay under about 20 MiB, and the peak of a vetting under the floor's. Larger
// photos are scanned in bands by fresh classifiers.
inline constexpr std::size_t kWarmScanPixels = 1'000'000;

// The parsed data file at path, kept from an earlier call while the file's device, inode, size,
// modification time and change time stay the same, and parsed anew otherwise. Null when there is
// no regular file at path or it does not open; throws cv::Exception when it does not parse.
std::shared_ptr<const CascadeFile> LoadCascadeFile(const char* path);

// LoadCascadeFile on a thread of its own, so that the file is read while the photo decodes. The
// result, or what the load threw, comes out of get().
std::future<std::shared_ptr<const CascadeFile>> StartCascadeLoad(const char* path);

// The vetting pipeline behind VetAndCropPhoto, with the detector's data already on its way.
int VetPhoto(std::future<std::shared_ptr<const CascadeFile>> cascade, const char* configPath,
             const cv::Mat* photo, cv::Mat& slot);

// Drops the detector hits whose central part holds no edge or is almost black. `edges` is the
// pruning's edge map of the whole grey image, as EdgeMapForPruning makes it.
void PruneFlatWindows(const cv::Mat& grey, const cv::Mat& edges, std::vector<cv::Rect>& hits);
// The same, making the edge map itself when any hit is left to test.
void PruneFlatWindows(const cv::Mat& grey, std::vector<cv::Rect>& hits);
cv::Mat EdgeMapForPruning(const cv::Mat& grey);

// The detector's raw hits over the equalised grey image, scale factor 1.1 and least window
// 30 x 30, in the order of a single-threaded scan (window size, then row, then column). A photo
// of up to kWarmScanPixels is scanned whole by the kept classifier; a larger one in bands at
// once, each by a fresh classifier of its own. Either way the hits are those of one scan over
// the whole ladder. Empty optional when the data file holds no cascade that loads.
// `alsoEdges`, when given, receives the pruning's edge map, made while the detector scans where
// the memory of one whole scan allows it. May throw cv::Exception.
std::optional<std::vector<cv::Rect>> DetectRawHits(const cv::Mat& grey, const CascadeFile& cascade,
                                                   cv::Mat* alsoEdges = nullptr);

// Frontal faces in an equalised grey image: the raw hits, pruned and grouped, in a sequence order
// that is the same on every run. Empty optional when the data file holds no cascade that loads.
// May throw cv::Exception; callers catch it.
std::optional<std::vector<cv::Rect>> DetectFaces(const cv::Mat& grey, const CascadeFile& cascade);

// One band of the detector's scale ladder: the window sizes from `least` to `most`, scanned by
// one call of detectMultiScale. `cost` estimates its work in windows tested, `bytes` the buffers
// that the call makes and `buffers` their layout, width and height.
struct ScaleBand {
  cv::Size least, most;
  double cost, bytes;
  cv::Size buffers;
};

// The ladder from `least` upwards in steps of 1.1, as detectMultiScale climbs it, cut into bands
// for about `bands` runs of equal work: one step to a band, and the rest of the ladder in the
// last band once it is no more work than one. The first band starts at `least` and the last has
// no upper bound, as the whole scan has none. Empty when no step is `least` or larger.
std::vector<ScaleBand> PlanScaleBands(cv::Size image, cv::Size window, cv::Size least, int bands);

// While one lives, new images of 2 MiB or more get a mapping of their own, given back to the
// system when they are released and backed by huge pages where the system offers them: a fresh
// page of 4 KiB costs a page fault on first touch, and the detector's buffers for a large photo
// span tens of thousands of pages. Images made meanwhile on other threads get the same.
class HugePageImages {
 public:
  HugePageImages();
  HugePageImages(const HugePageImages&) = delete;
  HugePageImages& operator=(const HugePageImages&) = delete;
  ~HugePageImages();

 private:
  cv::MatAllocator* previous_;
};

// Opens path with `flags` (O_RDONLY, O_WRONLY or O_RDWR, nothing that creates or truncates)
// without waiting for a writer and without handing the descriptor to child processes. Only a
// regular file counts: a FIFO, a device or a folder is a file that cannot be opened. Returns
// the descriptor, or -1.
int OpenRegularFile(const char* path, int flags);

// The most pixels a JPEG frame may have for the engine to decode it: room for a 108-megapixel
// photo (12000 x 9000), checked from the header before any pixel buffer exists. The fuzzing
// build lowers it, so that one run stays quick.
#ifdef BRACKWELL_DECODE_PIXEL_BUDGET
inline constexpr std::uint64_t kDecodePixelBudget = BRACKWELL_DECODE_PIXEL_BUDGET;
#else
inline constexpr std::uint64_t kDecodePixelBudget = std::uint64_t{1} << 27;
#endif

// What the re-encode takes from a JPEG's headers besides its pixels.
struct JpegHeaders {
  bool jfif = false;  // a JFIF header was seen; the three densities below are its own
  int densityUnit = 0;
  int xDensity = 1;
  int yDensity = 1;
  std::vector<unsigned char> exif;  // the first APP1 segment that starts "Exif\0\0", if any
};

// Decodes the JPEG in the open regular file `fd`, read from its first byte, into 8-bit BGR:
// the pixels and refusals of OpenCV 4.6's cv::imread with IMREAD_COLOR and
// IMREAD_IGNORE_ORIENTATION, without a word on standard error. A frame over kDecodePixelBudget,
// or one whose working memory would exceed libjpeg's bound, does not decode. An empty Mat
// means the file did not decode.
cv::Mat DecodeColourPhoto(int fd);

// The same decode for the re-encode: a grey JPEG stays one 8-bit channel, and `headers` receives
// the JFIF density and the EXIF block.
cv::Mat DecodePhotoKeepingGrey(int fd, JpegHeaders& headers);
