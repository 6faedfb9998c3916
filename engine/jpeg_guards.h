// libjpeg's error handling for the engine: errors jump back to the caller's setjmp point and no
// message ever reaches stderr. A function that calls setjmp on `jump` must hold only trivially
// destructible locals, because longjmp skips destructors.
#pragma once

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <utility>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Hooks `manager` up as the error handler of a codec object and returns the pointer for its `err`.
inline jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = [](j_common_ptr codec) {
    // pub is the first member, so the codec's err pointer is the manager itself.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(codec->err)->jump, 1);
  };
  manager.pub.output_message = [](j_common_ptr) {};
  return &manager.pub;
}

// The engine's guard for C files: the file is closed on every path out of its owner.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The engine's guard for file descriptors: the descriptor is closed on every path out of its
// owner. An empty guard holds -1.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};
