// The face detection done the plain way, to hold the engine's own against: one classifier loaded
// from the data file scans the whole ladder, and the Canny pruning sums whole boxes.
#pragma once

#include <algorithm>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace vetting_test {

// The raw hits of one scan, in the order of a single-threaded scan.
inline std::vector<cv::Rect> ReferenceRawHits(const cv::Mat& grey, const char* cascadePath) {
  cv::CascadeClassifier classifier(cascadePath);
  std::vector<cv::Rect> hits;
  classifier.detectMultiScale(grey, hits, 1.1, 0, 0, cv::Size(30, 30));
  std::sort(hits.begin(), hits.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.width, a.height, a.y, a.x) < std::tie(b.width, b.height, b.y, b.x);
  });
  return hits;
}

// The faces: a hit stays when the sum of the 0/255 edge map over its central box (0.15 of the
// window in from each edge) is 100 or more and the grey sum there 20 or more; then groups of at
// least two hits.
inline std::vector<cv::Rect> ReferenceFaces(const cv::Mat& grey, const char* cascadePath) {
  std::vector<cv::Rect> hits = ReferenceRawHits(grey, cascadePath);
  cv::Mat edges;
  cv::Canny(grey, edges, 0, 50, 3);
  const cv::Rect image(0, 0, grey.cols, grey.rows);
  std::erase_if(hits, [&](const cv::Rect& hit) {
    const cv::Rect box = cv::Rect(hit.x + cvRound(hit.width * 0.15), hit.y + cvRound(hit.height * 0.15),
                                  cvRound(hit.width * 0.7), cvRound(hit.height * 0.7)) &
                         image;
    return box.empty() || cv::sum(edges(box))[0] < 100 || cv::sum(grey(box))[0] < 20;
  });
  cv::groupRectangles(hits, 1, 0.2);
  return hits;
}

}  // namespace vetting_test
