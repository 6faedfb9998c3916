// Re-encoding of a saved photo: the JPEG at a path is decoded at full size and written again in
// place as a baseline 4:2:0 JPEG of a given quality, carrying only a JFIF header with the photo's
// resolution in dots per inch.
//
// The new JPEG is made in memory first, so that a file that does not decode or encode is never
// touched. It then replaces the file through a temporary file renamed over it where that keeps
// what belongs to the file (its owner, group, mode and links); otherwise, or when the folder
// cannot take the temporary file, the file is rewritten in place and its original bytes are put
// back if that write fails. Either way the file ends as the whole new JPEG or as it was.
#include "engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "internal.h"
#include "jpeg_guards.h"

namespace {

constexpr int kDefaultResolution = 96;
// JFIF densities are 16-bit fields.
constexpr int kMaxDensity = 65535;

// The resolution that the saved file carries, in dots per inch.
struct Resolution {
  int x = kDefaultResolution;
  int y = kDefaultResolution;
};

// The number held by an EXIF entry, or 0 when it holds none (a zero denominator included).
double ExifNumber(const ExifEntry* entry, ExifByteOrder order) {
  if (entry == nullptr || entry->components == 0 || entry->data == nullptr) return 0;
  const unsigned char size = exif_format_get_size(entry->format);
  if (size == 0 || entry->size < size) return 0;
  switch (entry->format) {
    case EXIF_FORMAT_RATIONAL: {
      const ExifRational r = exif_get_rational(entry->data, order);
      return r.denominator == 0 ? 0.0 : static_cast<double>(r.numerator) / r.denominator;
    }
    case EXIF_FORMAT_SRATIONAL: {
      const ExifSRational r = exif_get_srational(entry->data, order);
      return r.denominator == 0 ? 0.0 : static_cast<double>(r.numerator) / r.denominator;
    }
    case EXIF_FORMAT_SHORT:
      return exif_get_short(entry->data, order);
    case EXIF_FORMAT_SSHORT:
      return exif_get_sshort(entry->data, order);
    case EXIF_FORMAT_LONG:
      return exif_get_long(entry->data, order);
    case EXIF_FORMAT_SLONG:
      return exif_get_slong(entry->data, order);
    case EXIF_FORMAT_BYTE:
      return entry->data[0];
    default:
      return 0;
  }
}

struct ExifDataDeleter {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The photo's EXIF block, parsed; null when there is none or libexif finds nothing in it.
std::unique_ptr<ExifData, ExifDataDeleter> ReadExif(const std::vector<unsigned char>& block) {
  if (block.empty()) return nullptr;
  std::unique_ptr<ExifData, ExifDataDeleter> exif(exif_data_new());
  if (!exif) return nullptr;
  // Following the EXIF standard would make libexif add the mandatory tags it finds missing,
  // a resolution of 72 dpi among them; the file's own tags are what count here.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), block.data(), static_cast<unsigned int>(block.size()));
  for (const ExifContent* ifd : exif->ifd) {
    if (ifd != nullptr && ifd->count > 0) return exif;
  }
  return nullptr;
}

// Inches per EXIF resolution unit; 0 when the unit is missing or unknown.
double InchesPerExifUnit(const ExifEntry* unit, ExifByteOrder order) {
  if (unit == nullptr) return 0;
  switch (TruncateToInt(ExifNumber(unit, order))) {
    case 1:
    case 2:
      return 1;
    case 3:
      return 0.3937008;
    case 4:
      return 0.03937008;
    case 5:
      return 0.00003937008;
    default:
      return 0;
  }
}

// A resolution of 0 or less means "unknown"; one past the 16-bit density field is saturated.
int UsableResolution(int dpi) {
  if (dpi <= 0) return kDefaultResolution;
  return dpi > kMaxDensity ? kMaxDensity : dpi;
}

// The photo's resolution from its EXIF block when libexif reads one, else from its JFIF header
// (a file without one counts as aspect ratio 1:1).
Resolution TakeResolution(const JpegHeaders& headers) {
  int x = kDefaultResolution;
  int y = kDefaultResolution;
  if (const auto exif = ReadExif(headers.exif)) {
    const ExifByteOrder order = exif_data_get_byte_order(exif.get());
    ExifContent* ifd0 = exif->ifd[EXIF_IFD_0];
    const double inches =
        InchesPerExifUnit(exif_content_get_entry(ifd0, EXIF_TAG_RESOLUTION_UNIT), order);
    if (inches != 0) {
      const double xValue = ExifNumber(exif_content_get_entry(ifd0, EXIF_TAG_X_RESOLUTION), order);
      const double yValue = ExifNumber(exif_content_get_entry(ifd0, EXIF_TAG_Y_RESOLUTION), order);
      if (xValue != 0) x = TruncateToInt(xValue / inches);
      if (yValue != 0) y = TruncateToInt(yValue / inches);
    }
  } else {
    const bool jfif = headers.jfif;
    const int unit = jfif ? headers.densityUnit : 0;
    const int xDensity = jfif ? headers.xDensity : 1;
    const int yDensity = jfif ? headers.yDensity : 1;
    switch (unit) {
      case 0:
        if (xDensity != 0 && yDensity != 0)
          y = TruncateToInt(static_cast<double>(kDefaultResolution) * yDensity / xDensity);
        break;
      case 2:
        x = TruncateToInt(std::floor(xDensity * 2.54 + 0.5));
        y = TruncateToInt(std::floor(yDensity * 2.54 + 0.5));
        break;
      default:
        x = xDensity;
        y = yDensity;
        break;
    }
  }
  return {UsableResolution(x), UsableResolution(y)};
}

// libjpeg's destination for the new file: one buffer that grows by doubling. It holds no
// destructor, as it lives beside a setjmp point; the owner frees `data` with std::free.
struct MemoryDestination {
  jpeg_destination_mgr pub;  // first, so that the codec's dest pointer is this struct
  unsigned char* data;
  std::size_t capacity;
  std::size_t size;
};

constexpr std::size_t kFirstOutputBuffer = 64 * 1024;

MemoryDestination* DestinationOf(j_compress_ptr codec) {
  return reinterpret_cast<MemoryDestination*>(codec->dest);
}

void InstallMemoryDestination(jpeg_compress_struct& codec, MemoryDestination& destination) {
  destination = MemoryDestination{};
  destination.pub.init_destination = [](j_compress_ptr c) {
    MemoryDestination* d = DestinationOf(c);
    d->data = static_cast<unsigned char*>(std::malloc(kFirstOutputBuffer));
    if (d->data == nullptr) (*c->err->error_exit)(reinterpret_cast<j_common_ptr>(c));
    d->capacity = kFirstOutputBuffer;
    d->pub.next_output_byte = d->data;
    d->pub.free_in_buffer = d->capacity;
  };
  destination.pub.empty_output_buffer = [](j_compress_ptr c) -> boolean {
    MemoryDestination* d = DestinationOf(c);
    auto* grown = static_cast<unsigned char*>(std::realloc(d->data, 2 * d->capacity));
    if (grown == nullptr) (*c->err->error_exit)(reinterpret_cast<j_common_ptr>(c));
    d->data = grown;
    d->pub.next_output_byte = grown + d->capacity;
    d->pub.free_in_buffer = d->capacity;
    d->capacity *= 2;
    return TRUE;
  };
  destination.pub.term_destination = [](j_compress_ptr c) {
    MemoryDestination* d = DestinationOf(c);
    d->size = d->capacity - d->pub.free_in_buffer;
  };
  codec.dest = &destination.pub;
}

// Encodes `photo` (8-bit BGR or grey) into `destination` as a baseline JPEG with the standard
// Huffman tables, 4:2:0 for colour, and a JFIF 1.01 header giving the resolution in dots per
// inch. False when libjpeg fails. Holds the setjmp point, so its locals are trivially
// destructible.
bool EncodeJpeg(const cv::Mat& photo, Resolution resolution, int quality,
                MemoryDestination& destination) {
  jpeg_compress_struct codec{};
  JpegErrorManager errors;
  codec.err = InstallJpegErrorManager(errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&codec);
    return false;
  }
  jpeg_create_compress(&codec);
  InstallMemoryDestination(codec, destination);
  const bool grey = photo.channels() == 1;
  codec.image_width = static_cast<JDIMENSION>(photo.cols);
  codec.image_height = static_cast<JDIMENSION>(photo.rows);
  codec.input_components = grey ? 1 : 3;
  codec.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, FALSE);
  codec.optimize_coding = FALSE;
  codec.restart_interval = 0;
  codec.restart_in_rows = 0;
  codec.write_JFIF_header = TRUE;
  codec.JFIF_major_version = 1;
  codec.JFIF_minor_version = 1;
  codec.density_unit = 1;
  codec.X_density = static_cast<UINT16>(resolution.x);
  codec.Y_density = static_cast<UINT16>(resolution.y);
  codec.write_Adobe_marker = FALSE;
  jpeg_start_compress(&codec, TRUE);
  while (codec.next_scanline < codec.image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(photo.ptr(static_cast<int>(codec.next_scanline)));
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return true;
}

struct FreeDeleter {
  void operator()(unsigned char* data) const { std::free(data); }
};

// A whole JPEG made in memory.
struct EncodedJpeg {
  std::unique_ptr<unsigned char, FreeDeleter> data;
  std::size_t size = 0;
};

// The photo decoded from `fd` and encoded again; no data when either step fails.
EncodedJpeg Reencode(int fd, int quality) {
  JpegHeaders headers;
  const cv::Mat photo = DecodePhotoKeepingGrey(fd, headers);
  if (photo.empty()) return {};
  MemoryDestination destination{};
  const bool encoded = EncodeJpeg(photo, TakeResolution(headers), quality, destination);
  EncodedJpeg jpeg;
  jpeg.data.reset(destination.data);
  if (!encoded) return {};
  jpeg.size = destination.size;
  return jpeg;
}

// Writes all of `size` bytes at `offset`; false on any failed or short write.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(fd, bytes, size, offset);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

// A file made beside the target that is removed again unless it was renamed over the target.
class SiblingTempFile {
 public:
  explicit SiblingTempFile(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    // A hidden fixed name keeps clear of the length limit that a long photo name leaves.
    path_ = target.substr(0, slash + 1) + ".reencode.XXXXXX";
    fd_ = FileDescriptor(mkostemp(path_.data(), O_CLOEXEC));
    if (!fd_) path_.clear();
  }
  SiblingTempFile(const SiblingTempFile&) = delete;
  SiblingTempFile& operator=(const SiblingTempFile&) = delete;
  ~SiblingTempFile() {
    fd_ = FileDescriptor();
    if (!path_.empty()) unlink(path_.c_str());
  }

  int fd() const { return fd_.get(); }

  // Closes the file, reporting whether everything written reached it.
  bool Close() { return close(fd_.release()) == 0; }

  // Moves the written file over the target; afterwards nothing is left to remove.
  bool RenameOver(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  FileDescriptor fd_;
};

// Replaces the target by a new file renamed over it. False, with the target untouched, when the
// folder takes no new file, the new file cannot get the target's owner, group and mode, the
// disk has no room for it, or the rename is refused (a sticky folder).
bool ReplaceThroughTempFile(const std::string& target, const struct stat& status,
                            const EncodedJpeg& jpeg) {
  SiblingTempFile temp(target);
  if (temp.fd() < 0) return false;
  if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
      fchown(temp.fd(), status.st_uid, status.st_gid) != 0) {
    return false;  // the photo would change hands
  }
  if (fchmod(temp.fd(), status.st_mode & 07777) != 0) return false;
  if (!WriteAll(temp.fd(), jpeg.data.get(), jpeg.size, 0) || !temp.Close()) return false;
  return temp.RenameOver(target);
}

// Rewrites the file open as `source` in place, through a second descriptor of the same file.
// When the write fails, the bytes it overwrote are put back and the file gets its old length.
bool RewriteInPlace(const std::string& target, int source, const struct stat& status,
                    const EncodedJpeg& jpeg) {
  const FileDescriptor file(OpenRegularFile(target.c_str(), O_WRONLY));
  struct stat now {};
  if (!file || fstat(file.get(), &now) != 0 || now.st_dev != status.st_dev ||
      now.st_ino != status.st_ino) {
    return false;
  }
  const auto overwritten = static_cast<std::size_t>(
      std::min<off_t>(status.st_size, static_cast<off_t>(jpeg.size)));
  std::vector<unsigned char> original(overwritten);
  if (pread(source, original.data(), overwritten, 0) != static_cast<ssize_t>(overwritten)) {
    return false;
  }
  if (WriteAll(file.get(), jpeg.data.get(), jpeg.size, 0) &&
      ftruncate(file.get(), static_cast<off_t>(jpeg.size)) == 0) {
    return true;
  }
  WriteAll(file.get(), original.data(), original.size(), 0);
  [[maybe_unused]] const int restored = ftruncate(file.get(), status.st_size);
  return false;
}

// The quality as a whole number: truncated toward zero, kept within libjpeg's 1 to 100.
int WholeQuality(float quality) {
  if (quality < 1) return 1;
  if (quality > 100) return 100;
  return static_cast<int>(quality);
}

}  // namespace

bool TryReencodeJpeg(const char* path, float quality) {
  if (path == nullptr || std::isnan(quality)) return false;
  const int wholeQuality = WholeQuality(quality);

  struct stat link {};
  if (lstat(path, &link) != 0) return false;
  std::string target = path;
  if (S_ISLNK(link.st_mode)) {
    // The file the link names is replaced, so that the link keeps pointing at the photo.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    if (!resolved) return false;
    target = resolved.get();
  }
  const FileDescriptor source(OpenRegularFile(target.c_str(), O_RDONLY));
  struct stat status {};
  if (!source || fstat(source.get(), &status) != 0) return false;

  const EncodedJpeg jpeg = Reencode(source.get(), wholeQuality);
  if (!jpeg.data) return false;

  // A file the user may not write stays as it is, although its folder would let us replace it.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

  // Another name of the file would keep the old bytes if the file were replaced.
  if (status.st_nlink == 1 && ReplaceThroughTempFile(target, status, jpeg)) return true;
  return RewriteInPlace(target, source.get(), status, jpeg);
}

void ReencodeJpeg(const char* path, float quality) { TryReencodeJpeg(path, quality); }
