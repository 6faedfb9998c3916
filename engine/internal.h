// Helpers shared by the engine's own files; not part of the engine's interface.
#pragma once

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

// Truncation toward zero. Values beyond the range of int saturate and NaN gives 0, so that no
// conversion is ever undefined, whatever the configuration or the file holds.
int TruncateToInt(double value);

// Turns OpenCV's own log lines off; safe to call from every entry point.
void SilenceOpenCvLogging();

// Drops the detector hits whose central part holds no edge or is almost black.
void PruneFlatWindows(const cv::Mat& grey, std::vector<cv::Rect>& hits);

// Frontal faces in an equalised grey image, grouped and in a sequence order that is the same on
// every run. May throw cv::Exception; callers catch it.
std::vector<cv::Rect> DetectFaces(const cv::Mat& grey, cv::CascadeClassifier& cascade);
