// Frontal face detection with the Haar cascade: raw hits, the pruning of windows whose centre is
// flat, grouping into faces, and a sequence order that does not depend on thread timing.
#include "internal.h"

#include <algorithm>
#include <tuple>

#include <opencv2/imgproc.hpp>

namespace {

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
// (under 20). The edges come from the whole image: hysteresis follows an edge chain wherever it
// runs, so edges found over a part of the image can differ inside that part too. The two tests
// stop at the first pixel that decides them instead of summing whole boxes.
void PruneFlatWindows(const cv::Mat& grey, std::vector<cv::Rect>& hits) {
  const cv::Rect image(0, 0, grey.cols, grey.rows);
  std::erase_if(hits, [&](const cv::Rect& hit) { return (CentralBox(hit) & image).empty(); });
  if (hits.empty()) {
    return;
  }
  cv::Mat edges;
  cv::Canny(grey, edges, 0, 50, 3);
  std::erase_if(hits, [&](const cv::Rect& hit) {
    const cv::Rect box = CentralBox(hit) & image;
    return !HasEdge(edges, box) || !IsLitEnough(grey, box);
  });
}

std::vector<cv::Rect> DetectFaces(const cv::Mat& grey, cv::CascadeClassifier& cascade) {
  std::vector<cv::Rect> hits;
  cascade.detectMultiScale(grey, hits, 1.1, 0, 0, cv::Size(30, 30));
  // Raw hits arrive in an order that varies with thread timing. Put them in the order of a
  // single-threaded scan (window size, then row, then column); grouping numbers its groups by
  // their first member, so the faces come out in the same order on every run.
  std::sort(hits.begin(), hits.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.width, a.height, a.y, a.x) < std::tie(b.width, b.height, b.y, b.x);
  });
  PruneFlatWindows(grey, hits);
  // Groups of at least two hits survive.
  cv::groupRectangles(hits, 1, 0.2);
  return hits;
}
