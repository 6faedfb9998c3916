// The face detector's data file, parsed once and kept while the file stays the same: the parse
// costs more than building a classifier from it, and every vetting needs several classifiers.
#include "internal.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include <opencv2/objdetect.hpp>

namespace {

// What tells one file from another, and one state of a file from the next: an edit changes the
// size or the modification time, and even an edit that restores both changes the change time;
// a file put in the place of another has an inode of its own.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  timespec changed;

  explicit FileIdentity(const struct stat& info)
      : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim),
        changed(info.st_ctim) {}

  bool operator==(const FileIdentity& other) const {
    return std::tie(device, inode, size, modified.tv_sec, modified.tv_nsec, changed.tv_sec,
                    changed.tv_nsec) == std::tie(other.device, other.inode, other.size,
                                                 other.modified.tv_sec, other.modified.tv_nsec,
                                                 other.changed.tv_sec, other.changed.tv_nsec);
  }
};

// The identity of the regular file at path; none for a file that is missing, unreadable to
// stat or not a regular file (a FIFO in its place would block the parser).
std::optional<FileIdentity> IdentityOf(const char* path) {
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity(info);
}

// Parses the file as CascadeClassifier::load does, and finds out whether it holds a cascade of
// the current format by building one classifier from it. Null when the file does not open.
std::shared_ptr<const CascadeFile> Parse(const char* path) {
  auto file = std::make_shared<CascadeFile>();
  file->path = path;
  if (!file->storage.open(path, cv::FileStorage::READ)) {
    return nullptr;
  }
  cv::CascadeClassifier probe;
  file->currentFormat = probe.read(file->storage.getFirstTopLevelNode());
  if (file->currentFormat) {
    file->window = probe.getOriginalWindowSize();
  } else {
    file->storage.release();
  }
  return file;
}

struct KeptCascade {
  std::mutex mutex;
  std::string path;
  std::optional<FileIdentity> identity;
  std::shared_ptr<const CascadeFile> file;
};

KeptCascade& Kept() {
  static KeptCascade kept;
  return kept;
}

}  // namespace

std::shared_ptr<const CascadeFile> LoadCascadeFile(const char* path) {
  if (path == nullptr) {
    return nullptr;
  }
  const std::optional<FileIdentity> identity = IdentityOf(path);
  if (!identity) {
    return nullptr;
  }
  KeptCascade& kept = Kept();
  {
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.file != nullptr && kept.identity == identity && kept.path == path) {
      return kept.file;
    }
  }
  std::shared_ptr<const CascadeFile> file = Parse(path);
  // Kept only when the file did not change while it was parsed, and only data of the current
  // format: the older format is loaded from its file at every vetting.
  const bool keep = file != nullptr && file->currentFormat && IdentityOf(path) == identity;
  const std::lock_guard<std::mutex> lock(kept.mutex);
  kept.path = keep ? path : "";
  kept.identity = keep ? identity : std::nullopt;
  kept.file = keep ? file : nullptr;
  return file;
}

std::future<std::shared_ptr<const CascadeFile>> StartCascadeLoad(const char* path) {
  std::string copy = path != nullptr ? path : "";
  const bool none = path == nullptr;
  auto load = [copy = std::move(copy), none] {
    return LoadCascadeFile(none ? nullptr : copy.c_str());
  };
  try {
    return std::async(std::launch::async, load);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, load);  // no thread to spare: load when asked
  }
}
