// Bitmaps, icons, fonts and device contexts.
//
// Bitmaps and fonts are registered while they live, so that DeleteObject can refuse a handle
// that is unknown or already deleted and a window never draws a deleted bitmap. Objects that
// nobody deletes live until the process ends, as Win32's do; the registry is never destroyed,
// so they stay reachable to the end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtGui/QFontMetrics>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {
namespace {

// Live objects by the address their handles carry; every kind has GdiObject as its only
// base, so that address is the object's own.
std::unordered_map<const void*, GdiObject*>& GdiRegistry() {
  static auto* registry = new std::unordered_map<const void*, GdiObject*>;
  return *registry;
}

// The bits per pixel that a Windows bitmap file's header gives.
int BmpBitsPerPixel(const QByteArray& bytes) {
  if (bytes.size() < 30) return 0;
  auto byteAt = [&bytes](int i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  const unsigned headerSize = byteAt(14) | (byteAt(15) << 8) | (byteAt(16) << 16) | (byteAt(17) << 24);
  const int at = headerSize == 12 ? 24 : 28;  // BITMAPCOREHEADER or a later header
  return static_cast<int>(byteAt(at) | (byteAt(at + 1) << 8));
}

// A channel of `bits` bits widened to eight as GDI widens it: the value's own high bits repeat
// in the low bits that the shift leaves empty, so that the full value gives 255 and 0 gives 0.
int WidenChannel(std::uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<int>((value >> (bits - 8)) & 0xFF);
  std::uint32_t wide = 0;
  for (int shift = 8 - bits; shift > -bits; shift -= bits) {
    wide |= shift >= 0 ? value << shift : value >> -shift;
  }
  return static_cast<int>(wide & 0xFF);
}

struct ChannelMask {
  int shift = 0;
  int bits = 0;
  // Only the pixel's own 16 bits can carry a channel, whatever else a mask claims.
  explicit ChannelMask(std::uint32_t mask) {
    mask &= 0xFFFFu;
    if (mask == 0) return;
    while ((mask & 1u) == 0) {
      mask >>= 1;
      ++shift;
    }
    while ((mask & 1u) != 0) {
      mask >>= 1;
      ++bits;
    }
  }
  int Of(std::uint32_t pixel) const {
    return WidenChannel((pixel >> shift) & ((1u << bits) - 1u), bits);
  }
};

// A 16-bit bitmap file, 5-5-5 without masks or any channel layout that bit-field masks give
// (5-6-5 among them), decoded as GDI decodes it. Qt's reader widens the channels by a shift
// alone, so that 16-bit white would come out as 248. Gives a null image for a file of another
// depth, header or compression, and for one too short for its rows.
QImage DecodeBmp16(const QByteArray& bytes) {
  constexpr std::uint32_t kBiRgb = 0;
  constexpr std::uint32_t kBiBitfields = 3;
  if (bytes.size() < 54) return {};
  auto u8 = [&bytes](qsizetype i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  auto u16 = [&u8](qsizetype i) { return u8(i) | u8(i + 1) << 8; };
  auto u32 = [&u16](qsizetype i) { return u16(i) | u16(i + 2) << 16; };
  const std::uint32_t headerSize = u32(14);
  if (headerSize < 40 || u16(28) != 16) return {};
  const std::uint32_t compression = u32(30);
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (compression == kBiBitfields) {
    // After a BITMAPINFOHEADER the three masks follow it; later headers hold them.
    if (bytes.size() < 66) return {};
    for (int i = 0; i < 3; ++i) masks[i] = u32(54 + 4 * i);
  } else if (compression != kBiRgb) {
    return {};
  }
  const auto width = static_cast<std::int32_t>(u32(18));
  const auto rawHeight = static_cast<std::int32_t>(u32(22));
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > 0x7FFF) return {};
  const bool bottomUp = rawHeight > 0;
  const std::int32_t height = bottomUp ? rawHeight : -rawHeight;
  if (height > 0x7FFF) return {};
  const qsizetype stride = (static_cast<qsizetype>(width) * 16 + 31) / 32 * 4;
  const qsizetype offset = u32(10);
  if (offset < 54 || offset + stride * height > bytes.size()) return {};
  const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]);
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (std::int32_t y = 0; y < height; ++y) {
    const qsizetype row = offset + stride * (bottomUp ? height - 1 - y : y);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = u16(row + 2 * x);
      line[x] = qRgb(red.Of(pixel), green.Of(pixel), blue.Of(pixel));
    }
  }
  return image;
}

HBITMAP BitmapFromBmpBytes(const QByteArray& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  const int bitsPerPixel = BmpBitsPerPixel(bytes);
  QImage image;
  if (bitsPerPixel == 16) {
    image = DecodeBmp16(bytes);
  } else {
    image.loadFromData(bytes, "BMP");
  }
  if (image.isNull()) return nullptr;
  return NewBitmap(std::move(image), bitsPerPixel);
}

std::unique_ptr<Icon> IconFromIcoBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
  QImageReader reader(&buffer, "ico");
  auto icon = std::make_unique<Icon>();
  const int count = std::max(reader.imageCount(), 1);
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (!image.isNull()) icon->images.push_back(image.convertToFormat(QImage::Format_ARGB32));
  }
  if (icon->images.empty()) return nullptr;
  std::stable_sort(icon->images.begin(), icon->images.end(),
                   [](const QImage& a, const QImage& b) { return a.width() > b.width(); });
  return icon;
}

QByteArray ReadModuleFile(const ResourceModule* module, const QString& relative) {
  if (module == nullptr || module->qtPrefix == nullptr) return {};
  QFile file(QString::fromUtf8(module->qtPrefix) + QLatin1Char('/') + relative);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A file by its path on disk. Qt's own file class would take a path beginning with ':' as
// one of the program's embedded resources, which a Win32 file path never names.
QByteArray ReadDiskFile(LPCSTR path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return {};
  QByteArray bytes;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.append(chunk, static_cast<qsizetype>(got));
  }
  if (std::ferror(file.get()) != 0) return {};  // a folder, or a read that failed
  return bytes;
}

}  // namespace

GdiObject::GdiObject() { GdiRegistry().emplace(this, this); }
GdiObject::~GdiObject() { GdiRegistry().erase(this); }

GdiObject* GdiObjectOf(const void* object) {
  const auto found = GdiRegistry().find(object);
  return found != GdiRegistry().end() ? found->second : nullptr;
}

bool IsLiveGdiObject(const void* object) { return object != nullptr && GdiObjectOf(object) != nullptr; }
bool IsLiveBitmap(HBITMAP bitmap) { return IsLiveGdiObject(bitmap); }
bool IsLiveFont(HFONT font) { return IsLiveGdiObject(font); }

HBITMAP NewBitmap(QImage image, int bitsPerPixel) {
  auto* bitmap = new Bitmap;
  bitmap->image = std::move(image);
  bitmap->bitsPerPixel = bitsPerPixel;
  return bitmap;
}

QImage Icon::ImageOfSize(int size) const {
  if (images.empty()) return {};
  // The smallest image at least `size` wide, else the largest there is.
  const QImage* best = &images.front();
  for (const QImage& image : images) {
    if (image.width() >= size) best = &image;
  }
  if (best->width() == size && best->height() == size) return *best;
  return best->scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QFont QtFontOf(const Font& font) {
  QFont qfont(QString::fromUtf8(font.face.c_str()));
  switch (font.pitchAndFamily & 0xF0) {
    case FF_ROMAN: qfont.setStyleHint(QFont::Serif); break;
    case FF_SWISS: qfont.setStyleHint(QFont::SansSerif); break;
    case FF_MODERN: qfont.setStyleHint(QFont::TypeWriter); break;
    case FF_SCRIPT: qfont.setStyleHint(QFont::Cursive); break;
    case FF_DECORATIVE: qfont.setStyleHint(QFont::Decorative); break;
    default: break;
  }
  if (font.height < 0) {
    qfont.setPixelSize(-font.height);  // the characters' own height
  } else if (font.height > 0) {
    // A positive height is the whole cell, ascent and descent together.
    QFont probe = qfont;
    probe.setPixelSize(font.height);
    const int cell = std::max(1, QFontMetrics(probe).ascent() + QFontMetrics(probe).descent());
    qfont.setPixelSize(std::max(1, font.height * font.height / cell));
  }
  if (font.weight > 0) qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  return qfont;
}

HBITMAP LoadModuleBitmap(const ResourceModule* module, int id) {
  if (id < 0) return nullptr;
  return BitmapFromBmpBytes(ReadModuleFile(module, QStringLiteral("bitmap/%1.bmp").arg(id)));
}

HICON LoadModuleIcon(const ResourceModule* module, int id) {
  if (id < 0 || module == nullptr) return nullptr;
  // One shared object per icon resource, as LoadIcon gives.
  static auto* cache = new std::map<std::pair<const ResourceModule*, int>, std::unique_ptr<Icon>>;
  auto found = cache->find({module, id});
  if (found != cache->end()) return found->second.get();
  auto icon = IconFromIcoBytes(ReadModuleFile(module, QStringLiteral("icon/%1.ico").arg(id)));
  if (!icon) return nullptr;
  return cache->emplace(std::make_pair(module, id), std::move(icon)).first->second.get();
}

QImage ImageFromBitmap(HBITMAP hBitmap) {
  if (!IsLiveBitmap(hBitmap)) return {};
  return hBitmap->image;
}

QImage ImageFromIcon(HICON hIcon, int size) {
  if (hIcon == nullptr) return {};
  return hIcon->ImageOfSize(size);
}

QPainter* PainterFromDC(HDC hDC) {
  if (hDC == nullptr || LiveObjects<DeviceContext>().count(hDC) == 0) return nullptr;
  return hDC->painter;
}

int LiveGdiObjectCount() { return static_cast<int>(GdiRegistry().size()); }

}  // namespace platform

using platform::Bitmap;
using platform::DeviceContext;
using platform::Font;

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  if (hInstance == nullptr) return nullptr;
  return platform::LoadModuleBitmap(hInstance->resources, platform::ResourceNumber(lpBitmapName));
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (hInstance == nullptr) return nullptr;
  return platform::LoadModuleIcon(hInstance->resources, platform::ResourceNumber(lpIconName));
}

HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (name == nullptr) return nullptr;
  if (type == IMAGE_BITMAP) {
    HBITMAP bitmap = nullptr;
    if ((fuLoad & LR_LOADFROMFILE) != 0) {
      bitmap = platform::BitmapFromBmpBytes(platform::ReadDiskFile(name));
    } else {
      bitmap = LoadBitmapA(hInst, name);
    }
    // A requested size stretches the picture to it, as Win32 does; 0 keeps the file's own.
    if (bitmap != nullptr && (cx > 0 || cy > 0)) {
      const int width = cx > 0 ? cx : bitmap->image.width();
      const int height = cy > 0 ? cy : bitmap->image.height();
      bitmap->image = bitmap->image.scaled(width, height, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
    }
    return bitmap;
  }
  if (type == IMAGE_ICON && (fuLoad & LR_LOADFROMFILE) == 0) return LoadIconA(hInst, name);
  return nullptr;
}

HFONT CreateFontA(int cHeight, int cWidth, int, int, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD, DWORD, DWORD,
                  DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  auto* font = new Font;
  font->height = cHeight;
  font->width = cWidth;
  font->weight = cWeight;
  font->italic = bItalic != 0;
  font->underline = bUnderline != 0;
  font->strikeOut = bStrikeOut != 0;
  font->charset = iCharSet;
  font->pitchAndFamily = iPitchAndFamily;
  font->face = pszFaceName != nullptr ? pszFaceName : "";
  return font;
}

BOOL DeleteObject(HGDIOBJ hObject) {
  platform::GdiObject* object = platform::GdiObjectOf(hObject);
  if (object == nullptr) return FALSE;
  delete object;
  return TRUE;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
  QPainter* painter = platform::PainterFromDC(hDC);
  if (painter == nullptr || hIcon == nullptr) return FALSE;
  const int cx = GetSystemMetrics(SM_CXICON);
  const int cy = GetSystemMetrics(SM_CYICON);
  painter->drawImage(QRect(x, y, cx, cy), hIcon->ImageOfSize(std::max(cx, cy)));
  return TRUE;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    default:
      return 0;
  }
}

// --- MFC wrappers -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  const BOOL deleted = ::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return deleted;
}

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CFont::operator HFONT() const { return static_cast<HFONT>(m_hObject); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  DeleteObject();
  m_hObject = ::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                            bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                            nQuality, nPitchAndFamily, lpszFacename);
  return m_hObject != nullptr ? TRUE : FALSE;
}

IMPLEMENT_DYNAMIC(CDC, CObject)

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) {
  platform::Window* window = m_hWnd;
  if (!platform::IsLiveWindow(window) || window->widget == nullptr) return;
  auto* dc = new DeviceContext;
  dc->window = window;
  if (window->paintDC != nullptr) {
    dc->painter = window->paintDC->painter;  // a second one within the same paint
  } else if (window->paintEvent != nullptr) {
    dc->ownPainter = std::make_unique<QPainter>(window->widget);
    dc->painter = dc->ownPainter.get();
    window->paintDC = dc;
  } else {
    // Painting asked for outside a paint event (a WM_PAINT sent by code) reaches no screen.
    dc->scratch = QImage(window->widget->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    dc->ownPainter = std::make_unique<QPainter>(&dc->scratch);
    dc->painter = dc->ownPainter.get();
  }
  platform::LiveObjects<DeviceContext>().insert(dc);
  m_hDC = dc;
}

CPaintDC::~CPaintDC() {
  DeviceContext* dc = m_hDC;
  if (dc == nullptr) return;
  if (platform::IsLiveWindow(m_hWnd) && m_hWnd->paintDC == dc) m_hWnd->paintDC = nullptr;
  platform::LiveObjects<DeviceContext>().erase(dc);
  delete dc;
  m_hDC = nullptr;
}
