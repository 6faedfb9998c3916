// Re-encoding of a saved photo: the JPEG at a path is decoded at full size and written again in
// place as a baseline 4:2:0 JPEG of a given quality, carrying only a JFIF header with the photo's
// resolution in dots per inch.
#include "engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "internal.h"
#include "jpeg_guards.h"

namespace {

constexpr int kDefaultResolution = 96;
// JFIF densities are 16-bit fields.
constexpr int kMaxDensity = 65535;

// The decoded picture, row after row without padding, and what the saved file takes from its
// headers. The pixels are written out from the same buffer they were decoded into.
struct DecodedPhoto {
  std::unique_ptr<JSAMPLE[]> pixels;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  int xResolution = kDefaultResolution;
  int yResolution = kDefaultResolution;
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

// The EXIF block among the saved APP1 segments, parsed; null when there is none or libexif finds
// nothing in it.
std::unique_ptr<ExifData, ExifDataDeleter> ReadExif(const jpeg_decompress_struct& codec) {
  static constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr m = codec.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExifHeader ||
        std::memcmp(m->data, kExifHeader, sizeof kExifHeader) != 0)
      continue;
    std::unique_ptr<ExifData, ExifDataDeleter> exif(exif_data_new());
    if (!exif) return nullptr;
    // Following the EXIF standard would make libexif add the mandatory tags it finds missing,
    // a resolution of 72 dpi among them; the file's own tags are what count here.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), m->data, m->data_length);
    for (const ExifContent* ifd : exif->ifd) {
      if (ifd != nullptr && ifd->count > 0) return exif;
    }
    return nullptr;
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

// Sets the photo's resolution from its EXIF block when libexif reads one, else from its JFIF
// header (a file without one counts as aspect ratio 1:1).
void TakeResolution(const jpeg_decompress_struct& codec, DecodedPhoto& photo) {
  int x = kDefaultResolution;
  int y = kDefaultResolution;
  if (const auto exif = ReadExif(codec)) {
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
    const bool jfif = codec.saw_JFIF_marker != 0;
    const int unit = jfif ? codec.density_unit : 0;
    const int xDensity = jfif ? codec.X_density : 1;
    const int yDensity = jfif ? codec.Y_density : 1;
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
  photo.xResolution = UsableResolution(x);
  photo.yResolution = UsableResolution(y);
}

// Room for the decoded picture; false when memory is short.
bool AllocatePixels(DecodedPhoto& photo) {
  const std::size_t bytes = std::size_t{photo.width} * photo.height *
                            static_cast<std::size_t>(photo.components);
  photo.pixels.reset(new (std::nothrow) JSAMPLE[bytes]);
  return photo.pixels != nullptr;
}

// Decodes the JPEG in `file` at full size into `photo`: grey stays grey, anything else becomes
// RGB. False when libjpeg refuses the data or memory is short. Holds the setjmp point, so its
// locals are trivially destructible.
bool DecodeJpeg(std::FILE* file, DecodedPhoto& photo) {
  jpeg_decompress_struct codec{};
  JpegErrorManager errors;
  codec.err = InstallJpegErrorManager(errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&codec);
    return false;
  }
  jpeg_create_decompress(&codec);
  jpeg_stdio_src(&codec, file);
  jpeg_save_markers(&codec, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&codec, TRUE);
  TakeResolution(codec, photo);

  codec.out_color_space = codec.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&codec);
  photo.width = codec.output_width;
  photo.height = codec.output_height;
  photo.components = codec.output_components;
  photo.space = codec.out_color_space;
  if (!AllocatePixels(photo)) {
    jpeg_destroy_decompress(&codec);
    return false;
  }
  const std::size_t stride = std::size_t{photo.width} * static_cast<std::size_t>(photo.components);
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW row = photo.pixels.get() + codec.output_scanline * stride;
    if (jpeg_read_scanlines(&codec, &row, 1) != 1) {
      jpeg_destroy_decompress(&codec);
      return false;
    }
  }
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return true;
}

// Encodes `photo` into `file` as a baseline JPEG with the standard Huffman tables, 4:2:0 for
// colour, and a JFIF 1.01 header giving the resolution in dots per inch. False when libjpeg
// fails, a failed write included. Holds the setjmp point, so its locals are trivially
// destructible.
bool EncodeJpeg(std::FILE* file, const DecodedPhoto& photo, int quality) {
  jpeg_compress_struct codec{};
  JpegErrorManager errors;
  codec.err = InstallJpegErrorManager(errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&codec);
    return false;
  }
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = photo.width;
  codec.image_height = photo.height;
  codec.input_components = photo.components;
  codec.in_color_space = photo.space;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, FALSE);
  codec.optimize_coding = FALSE;
  codec.restart_interval = 0;
  codec.restart_in_rows = 0;
  codec.write_JFIF_header = TRUE;
  codec.JFIF_major_version = 1;
  codec.JFIF_minor_version = 1;
  codec.density_unit = 1;
  codec.X_density = static_cast<UINT16>(photo.xResolution);
  codec.Y_density = static_cast<UINT16>(photo.yResolution);
  codec.write_Adobe_marker = FALSE;
  jpeg_start_compress(&codec, TRUE);
  const std::size_t stride = std::size_t{photo.width} * static_cast<std::size_t>(photo.components);
  while (codec.next_scanline < codec.image_height) {
    JSAMPROW row = photo.pixels.get() + codec.next_scanline * stride;
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return true;
}

// A file made beside the target that is removed again unless it was renamed over the target.
class SiblingTempFile {
 public:
  explicit SiblingTempFile(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    // A hidden fixed name keeps clear of the length limit that a long photo name leaves.
    path_ = target.substr(0, slash + 1) + ".reencode.XXXXXX";
    const int fd = mkostemp(path_.data(), O_CLOEXEC);
    if (fd < 0) {
      path_.clear();
      return;
    }
    file_.reset(fdopen(fd, "wb"));
    if (!file_) close(fd);
  }
  SiblingTempFile(const SiblingTempFile&) = delete;
  SiblingTempFile& operator=(const SiblingTempFile&) = delete;
  ~SiblingTempFile() {
    file_.reset();
    if (!path_.empty()) unlink(path_.c_str());
  }

  std::FILE* file() const { return file_.get(); }

  // Closes the file, reporting whether everything written reached it.
  bool Close() { return std::fclose(file_.release()) == 0; }

  // Moves the written file over the target; afterwards nothing is left to remove.
  bool RenameOver(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  FilePtr file_;
};

// The quality as a whole number: truncated toward zero, kept within libjpeg's 1 to 100.
int WholeQuality(float quality) {
  if (quality < 1) return 1;
  if (quality > 100) return 100;
  return static_cast<int>(quality);
}

}  // namespace

void ReencodeJpeg(const char* path, float quality) {
  if (path == nullptr || std::isnan(quality)) return;
  const int wholeQuality = WholeQuality(quality);

  struct stat status {};
  if (lstat(path, &status) != 0) return;
  std::string target = path;
  if (S_ISLNK(status.st_mode)) {
    // The file the link names is replaced, so that the link keeps pointing at the photo.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    if (!resolved || stat(resolved.get(), &status) != 0) return;
    target = resolved.get();
  }
  if (!S_ISREG(status.st_mode)) return;

  DecodedPhoto photo;
  {
    const FilePtr source(std::fopen(target.c_str(), "rbe"));
    if (!source || !DecodeJpeg(source.get(), photo)) return;
  }

  // A file the user may not write stays as it is, although its folder would let us replace it.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return;

  SiblingTempFile temp(target);
  if (temp.file() == nullptr) return;
  // The new file takes the old one's owner and permission bits where the system allows it.
  const int fd = fileno(temp.file());
  if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
      fchown(fd, status.st_uid, status.st_gid) != 0) {
    // Not permitted for a file of another user; the new file stays ours.
  }
  fchmod(fd, status.st_mode & 07777);

  if (!EncodeJpeg(temp.file(), photo, wholeQuality)) return;
  if (!temp.Close()) return;
  temp.RenameOver(target);
}
