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

double BoxSum(const cv::Mat& integral, const cv::Rect& box) {
  return integral.at<double>(box.y, box.x) - integral.at<double>(box.y, box.x + box.width) -
         integral.at<double>(box.y + box.height, box.x) +
         integral.at<double>(box.y + box.height, box.x + box.width);
}

// Drops the hits whose central box holds no edge or is almost black, as Canny pruning did: the
// sums are over the 0/255 edge map (under 100 means no edge pixel at all) and over the grey
// image (under 20). The edges come from the whole image, so that hysteresis sees every chain;
// the sums are built only over the area that the boxes cover.
void PruneFlatWindows(const cv::Mat& grey, std::vector<cv::Rect>& hits) {
  const cv::Rect image(0, 0, grey.cols, grey.rows);
  cv::Rect area;
  for (const cv::Rect& hit : hits) {
    area |= CentralBox(hit) & image;
  }
  if (area.empty()) {
    hits.clear();
    return;
  }
  cv::Mat edges;
  cv::Canny(grey, edges, 0, 50, 3);
  cv::Mat edgeSums;
  cv::Mat greySums;
  cv::integral(edges(area), edgeSums, CV_64F);
  cv::integral(grey(area), greySums, CV_64F);
  std::erase_if(hits, [&](const cv::Rect& hit) {
    const cv::Rect box = (CentralBox(hit) & image) - area.tl();
    return box.empty() || BoxSum(edgeSums, box) < 100.0 || BoxSum(greySums, box) < 20.0;
  });
}

}  // namespace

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
