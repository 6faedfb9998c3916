// What the open and save commands share and what they compute apart from the window: the
// files kept in the program folder, the file dialogs' filter, the success screen's preview
// rectangle and the completion of a saved photo's name.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "platform/mfc.h"

// Every path built in the program folder must fit in a buffer of this many bytes, terminating
// zero included.
inline constexpr int kProgramPathSize = 1024;

// The full paths of the files that the program keeps beside itself.
struct ProgramPaths {
  std::string cascade;        // the face detector's data
  std::string config;         // "photo.ini"
  std::string successScreen;  // "interface00.bmp", read, painted and written back
};

// The three paths in the folder of the running program; none when the program's own file name
// cannot be read or one of the paths would not fit in kProgramPathSize bytes.
std::optional<ProgramPaths> BuildProgramPaths();

// The one filter of the open and save dialogs. Its patterns carry no dot, so that every file
// whose name ends in those letters is listed.
inline constexpr const char* kPhotoFilter = "jpg(*.jpg;*.jpeg;*.jpe;*.jfif)|*jpg;*jpeg;*jpe;*jfif||";

// The name that the save dialog offers.
inline constexpr const char* kOfferedSaveName = "报名照片.jpg";

// The white interior of the success screen's middle panel, into which a vetted photo is scaled.
inline const cv::Rect kPreviewRect(258, 165, 175, 228);

// The path with ".jpg" appended unless its last four bytes are exactly ".jpg"; the comparison
// heeds case, so "photo.JPG" becomes "photo.JPG.jpg".
CString CompleteJpgName(const CString& strPath);
