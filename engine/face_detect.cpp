// Frontal face detection with the Haar cascade: raw hits, the pruning of windows whose centre is
// flat, grouping into faces, and a sequence order that does not depend on thread timing.
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <tuple>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double kScaleFactor = 1.1;
const cv::Size kLeastFace(30, 30);

// The parsed data file that stays in memory between vettings, about 1 MiB for the frontal face
// cascades.
constexpr double kKeptCascadeBytes = 1024.0 * 1024;
// The Canny pass: two 16-bit gradients, its map and the edge image.
constexpr double kEdgeMapBytesPerPixel = 6;

// One step of the detector's scale ladder.
struct Step {
  float scale;
  cv::Size window;  // the window size at this step
  double cost;
};

// The work of one step, in windows tested: the step's image is the grey image shrunk by the
// factor, and below a factor of 2 the detector tests every second row and column. Shrinking the
// image and summing it costs about 0.3 of a window test per pixel, most of it the first touch of
// the detector's fresh buffers.
double StepCost(cv::Size image, cv::Size window, float scale) {
  const double width = cvRound(static_cast<float>(image.width) / scale);
  const double height = cvRound(static_cast<float>(image.height) / scale);
  const double stride = scale >= 2 ? 1 : 2;
  const double columns = std::max(0.0, std::floor((width - window.width) / stride) + 1);
  const double rows = std::max(0.0, std::floor((height - window.height) / stride) + 1);
  return columns * rows + 0.3 * width * height;
}

// The steps that detectMultiScale scans with the least size `least` and no upper bound.
std::vector<Step> LadderSteps(cv::Size image, cv::Size window, cv::Size least) {
  std::vector<Step> steps;
  for (double factor = 1;; factor *= kScaleFactor) {
    // It ends the ladder at the first window that outgrows the image, reckoned with the factor
    // as a double...
    if (cvRound(window.width * factor) > image.width ||
        cvRound(window.height * factor) > image.height) {
      break;
    }
    // ...and of those steps scans the ones whose window, reckoned with the factor as a float,
    // is not below the least size. The bands' bounds are these same float-reckoned sizes.
    const float scale = static_cast<float>(factor);
    const cv::Size size(cvRound(static_cast<float>(window.width) * scale),
                        cvRound(static_cast<float>(window.height) * scale));
    if (size.width >= least.width && size.height >= least.height) {
      steps.push_back({scale, size, StepCost(image, window, scale)});
    }
  }
  return steps;
}

// The buffers that detectMultiScale makes for a scan over steps [first, end): for every step the
// summed and the squared-summed image in 32-bit integers, laid out row after row in one buffer
// as wide as the first step's image, and the shrunk image of the first step. This is OpenCV's
// own layout, worked out here only to weigh a plan. `size` is the layout's width and height.
struct ScanBuffers {
  cv::Size size;
  double bytes;
};

ScanBuffers BuffersOf(cv::Size image, const Step* first, const Step* end) {
  const auto stepSize = [&](const Step& step) {
    return cv::Size(cvRound(static_cast<float>(image.width) / step.scale) + 1,
                    cvRound(static_cast<float>(image.height) / step.scale) + 1);
  };
  const cv::Size largest = stepSize(*first);
  const int width =
      static_cast<int>(cv::alignSize(static_cast<std::size_t>(largest.width) + 30, 32));
  int x = 0, y = 0, rowHeight = largest.height;
  for (const Step* step = first; step != end; ++step) {
    const cv::Size size = stepSize(*step);
    if (x + size.width > width) {
      y += rowHeight;
      x = 0;
      rowHeight = size.height;
    }
    x += size.width;
  }
  y += rowHeight;
  const double shrunk =
      static_cast<double>(cv::alignSize(static_cast<std::size_t>(largest.width), 16)) *
      largest.height;
  return {cv::Size(width, y), 8.0 * width * y + shrunk};
}

// Scans the bands at once and, when `edges` is given, makes the pruning's edge map meanwhile:
// both only read the grey image. OpenCV runs a parallel_for_ that starts inside another one, or
// beside one on another thread, on that thread alone; so the tasks share out one parallel_for_
// of their own, each task on one thread. A worker builds a classifier for its first band and keeps
// it for later bands whose buffers fit in the ones it has (buffers only grow, and a band further
// up the ladder mostly needs smaller ones); the classifiers go when the scan is done, since a used
// one keeps its buffers.
std::vector<cv::Rect> ScanBands(const cv::Mat& grey, const CascadeFile& cascade,
                                const std::vector<ScaleBand>& plan, int workers, cv::Mat* edges) {
  std::vector<cv::Rect> hits;
  std::mutex mutex;
  std::exception_ptr failure;
  // Task 0 is the edge map when there is one to make: as the longest single task it goes first.
  const std::size_t first = edges != nullptr ? 0 : 1;
  const std::size_t tasks = plan.size() + 1;
  std::atomic<std::size_t> next{first};
  cv::parallel_for_(
      cv::Range(0, workers),
      [&](const cv::Range& range) {
        for (int worker = range.start; worker < range.end; ++worker) {
          std::optional<cv::CascadeClassifier> classifier;
          cv::Size held;  // the layout of its buffers
          for (std::size_t task = next++; task < tasks; task = next++) {
            try {
              if (task == 0) {
                *edges = EdgeMapForPruning(grey);
                continue;
              }
              const ScaleBand& band = plan[task - 1];
              if (!classifier || band.buffers.width > held.width ||
                  band.buffers.height > held.height) {
                classifier.reset();  // its buffers go before the new ones are made
                classifier.emplace();
                CV_Assert(classifier->read(cascade.storage.getFirstTopLevelNode()));
                held = band.buffers;
              }
              std::vector<cv::Rect> found;
              classifier->detectMultiScale(grey, found, kScaleFactor, 0, 0, band.least, band.most);
              const std::lock_guard<std::mutex> lock(mutex);
              hits.insert(hits.end(), found.begin(), found.end());
            } catch (...) {
              const std::lock_guard<std::mutex> lock(mutex);
              if (!failure) {
                failure = std::current_exception();
              }
            }
          }
        }
      },
      workers);
  if (failure) {
    std::rethrow_exception(failure);
  }
  return hits;
}

// How many workers scan at once, and whether the edge map is made meanwhile: as many workers as
// OpenCV has threads, but no more than the image buffers of their bands, the kept data file and
// the edge map when it is made meanwhile fit in the buffers that one classifier scanning the
// whole ladder would make. The first bands hold the largest images. Where the edge map does not
// fit beside every worker, it is made after the scan, when the workers' buffers are gone.
struct ScanShape {
  int workers;
  bool edgesMeanwhile;
};

ScanShape ShapeScan(cv::Size image, const std::vector<ScaleBand>& plan, double wholeLadderBytes) {
  const int most = std::clamp(cv::getNumThreads(), 1, static_cast<int>(plan.size()));
  const double budget = wholeLadderBytes - kKeptCascadeBytes;
  const auto fitting = [&](double spent) {
    int workers = 0;
    for (const ScaleBand& band : plan) {
      spent += band.bytes;
      if (workers == most || spent > budget) {
        break;
      }
      ++workers;
    }
    return std::max(workers, 1);
  };
  // The last band goes to a worker whose buffers it may outgrow; that worker then gives up
  // buffers at least as large as those of the band at the workers' count.
  const double tail =
      plan.size() > static_cast<std::size_t>(most)
          ? std::max(0.0, plan.back().bytes - plan[static_cast<std::size_t>(most) - 1].bytes)
          : 0.0;
  const int withEdges = fitting(tail + kEdgeMapBytesPerPixel * image.area());
  if (withEdges == most) {
    return {most, true};
  }
  return {fitting(tail), false};
}

// The central part of a detector window that the pruning looks at: 0.15 of the window in from
// each edge, 0.7 of it wide and high.
cv::Rect CentralBox(const cv::Rect& window) {
  return {window.x + cvRound(window.width * 0.15), window.y + cvRound(window.height * 0.15),
          cvRound(window.width * 0.7), cvRound(window.height * 0.7)};
}

// True when the box of the 0/255 edge map sums to 100 or more, that is holds an edge pixel.
// The scan stops at the first one, which in a window that looks like a face comes at once.
bool HasEdge(const cv::Mat& edges, const cv::Rect& box) {
  for (int y = box.y; y < box.y + box.height; ++y) {
    const unsigned char* row = edges.ptr<unsigned char>(y) + box.x;
    if (std::any_of(row, row + box.width, [](unsigned char e) { return e != 0; })) {
      return true;
    }
  }
  return false;
}

// True when the grey values of the box sum to 20 or more; stops as soon as they do.
bool IsLitEnough(const cv::Mat& grey, const cv::Rect& box) {
  int sum = 0;
  for (int y = box.y; y < box.y + box.height; ++y) {
    const unsigned char* row = grey.ptr<unsigned char>(y) + box.x;
    for (int x = 0; x < box.width; ++x) {
      sum += row[x];
      if (sum >= 20) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Drops the hits whose central box holds no edge or is almost black, as Canny pruning did with
// its sums over the 0/255 edge map (under 100: not one edge pixel) and over the grey image
// (under 20). The two tests stop at the first pixel that decides them instead of summing whole
// boxes.
void PruneFlatWindows(const cv::Mat& grey, const cv::Mat& edges, std::vector<cv::Rect>& hits) {
  const cv::Rect image(0, 0, grey.cols, grey.rows);
  std::erase_if(hits, [&](const cv::Rect& hit) {
    const cv::Rect box = CentralBox(hit) & image;
    return box.empty() || !HasEdge(edges, box) || !IsLitEnough(grey, box);
  });
}

void PruneFlatWindows(const cv::Mat& grey, std::vector<cv::Rect>& hits) {
  const cv::Rect image(0, 0, grey.cols, grey.rows);
  std::erase_if(hits, [&](const cv::Rect& hit) { return (CentralBox(hit) & image).empty(); });
  if (!hits.empty()) {
    PruneFlatWindows(grey, EdgeMapForPruning(grey), hits);
  }
}

// The edges come from the whole image: hysteresis follows an edge chain wherever it runs, so
// edges found over a part of the image can differ inside that part too.
cv::Mat EdgeMapForPruning(const cv::Mat& grey) {
  cv::Mat edges;
  cv::Canny(grey, edges, 0, 50, 3);
  return edges;
}

std::vector<ScaleBand> PlanScaleBands(cv::Size image, cv::Size window, cv::Size least, int bands) {
  const std::vector<Step> steps = LadderSteps(image, window, least);
  double remaining = 0;
  for (const Step& step : steps) {
    remaining += step.cost;
  }
  const double target = remaining / std::max(bands, 1);
  // One step to a band, so that every band's buffers are smaller than those of the bands before
  // it, until what is left of the ladder is no more work than a band: that goes in one band.
  // A band can end only where the window size changes, or its bounds would not part the steps.
  std::vector<ScaleBand> plan;
  std::size_t start = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    remaining -= steps[i].cost;
    const bool last = i + 1 == steps.size();
    if (last || (remaining > target && steps[i + 1].window != steps[i].window)) {
      double cost = 0;
      for (std::size_t j = start; j <= i; ++j) {
        cost += steps[j].cost;
      }
      const ScanBuffers buffers = BuffersOf(image, &steps[start], &steps[i] + 1);
      plan.push_back({steps[start].window, steps[i].window, cost, buffers.bytes, buffers.size});
      start = i + 1;
    }
  }
  if (!plan.empty()) {
    plan.front().least = least;
    plan.back().most = cv::Size();
  }
  return plan;
}

std::optional<std::vector<cv::Rect>> DetectRawHits(const cv::Mat& grey, const CascadeFile& cascade,
                                                   cv::Mat* alsoEdges) {
  std::vector<cv::Rect> hits;
  std::unique_lock<std::mutex> warm(cascade.warmMutex, std::defer_lock);
  const bool small = cascade.currentFormat && grey.total() <= kWarmScanPixels && warm.try_lock();
  const std::vector<ScaleBand> plan =
      cascade.currentFormat && !small
          ? PlanScaleBands(grey.size(), cascade.window, kLeastFace, 2 * cv::getNumThreads())
          : std::vector<ScaleBand>();
  if (small) {
    // One scan over the whole ladder by the kept classifier, whose buffers are in place from the
    // photos before. A scan that fails leaves no classifier whose state is in doubt.
    try {
      if (!cascade.warm) {
        cascade.warm.emplace();
        CV_Assert(cascade.warm->read(cascade.storage.getFirstTopLevelNode()));
      }
      cascade.warm->detectMultiScale(grey, hits, kScaleFactor, 0, 0, kLeastFace);
    } catch (...) {
      cascade.warm.reset();
      throw;
    }
    warm.unlock();
    if (alsoEdges != nullptr) {
      *alsoEdges = EdgeMapForPruning(grey);
    }
  } else if (plan.empty()) {
    // A cascade of the older format, or an image too small for any step at the least size,
    // where detectMultiScale picks a step of its own: one scan over the whole ladder.
    cv::CascadeClassifier classifier;
    if (!(cascade.currentFormat ? classifier.read(cascade.storage.getFirstTopLevelNode())
                                : classifier.load(cascade.path))) {
      return std::nullopt;
    }
    classifier.detectMultiScale(grey, hits, kScaleFactor, 0, 0, kLeastFace);
    if (alsoEdges != nullptr) {
      *alsoEdges = EdgeMapForPruning(grey);
    }
  } else {
    const std::vector<Step> ladder = LadderSteps(grey.size(), cascade.window, kLeastFace);
    const ScanShape shape = ShapeScan(
        grey.size(), plan, BuffersOf(grey.size(), ladder.data(), ladder.data() + ladder.size()).bytes);
    const bool meanwhile = alsoEdges != nullptr && shape.edgesMeanwhile;
    hits = ScanBands(grey, cascade, plan, shape.workers, meanwhile ? alsoEdges : nullptr);
    if (alsoEdges != nullptr && !meanwhile) {
      *alsoEdges = EdgeMapForPruning(grey);
    }
  }
  // Raw hits arrive in an order that varies with thread timing. Put them in the order of a
  // single-threaded scan (window size, then row, then column); grouping numbers its groups by
  // their first member, so the faces come out in the same order on every run.
  std::sort(hits.begin(), hits.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.width, a.height, a.y, a.x) < std::tie(b.width, b.height, b.y, b.x);
  });
  return hits;
}

std::optional<std::vector<cv::Rect>> DetectFaces(const cv::Mat& grey, const CascadeFile& cascade) {
  cv::Mat edges;
  std::optional<std::vector<cv::Rect>> hits = DetectRawHits(grey, cascade, &edges);
  if (hits) {
    PruneFlatWindows(grey, edges, *hits);
    // Groups of at least two hits survive.
    cv::groupRectangles(*hits, 1, 0.2);
  }
  return hits;
}
