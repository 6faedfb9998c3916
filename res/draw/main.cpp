// Draws the program's bitmaps and icon into a folder, as the files that the resources embed:
//   brackwell_res_draw <folder>
// writes <folder>/bitmap/<id>.bmp for 134 to 144, <folder>/icon/128.ico, and
// <folder>/interface00.bmp, the success screen that the program folder starts with. It fails,
// writing nothing, when a text does not fit where the screens need it.
#include <array>
#include <cstdio>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>

#include "art.h"
#include "dib.h"

namespace {

struct Output {
  QString name;
  QByteArray bytes;
};

bool WriteAll(const QDir& folder, const QList<Output>& outputs) {
  for (const Output& output : outputs) {
    const QString path = folder.filePath(output.name);
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(output.bytes) != output.bytes.size() ||
        !file.commit()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return false;
    }
  }
  return true;
}

QString BitmapName(int id) { return QStringLiteral("bitmap/%1.bmp").arg(id); }

}  // namespace

int main(int argc, char** argv) {
  // Build machines often run without a session; a private runtime folder keeps Qt quiet.
  QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  }
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }

  // Without the Song face the screens would silently come out in some other font.
  const QFontInfo song(draw::SongFont(13));
  if (!song.family().contains(QStringLiteral("UMing"))) {
    std::fprintf(stderr, "the Song face resolves to \"%s\"; is FONTCONFIG_FILE set?\n",
                 qPrintable(song.family()));
    return 1;
  }

  using draw::ButtonKind;
  const draw::ButtonPictures buttons{draw::DrawButtonPicture(ButtonKind::kOpen),
                                     draw::DrawButtonPicture(ButtonKind::kSave),
                                     draw::DrawButtonPicture(ButtonKind::kExit)};
  QList<Output> outputs{
      {BitmapName(134), draw::EncodeBitmap24(buttons.open)},
      {BitmapName(135), draw::EncodeBitmap24(buttons.save)},
      {BitmapName(136), draw::EncodeBitmap24(buttons.exit)},
      {BitmapName(137), draw::EncodeBitmapGrey8(draw::Greyed(buttons.save))},
  };

  using Role = draw::ScreenKind::Role;
  constexpr std::array<std::pair<int, draw::ScreenKind>, 7> kScreens{{
      {138, {Role::kSuccess, 0}},
      {139, {Role::kRejection, 1}},
      {140, {Role::kRejection, 2}},
      {141, {Role::kRejection, 3}},
      {142, {Role::kRejection, 4}},
      {143, {Role::kRejection, 5}},
      {144, {Role::kStart, 0}},
  }};
  QStringList faults;
  for (const auto& [id, kind] : kScreens) {
    const QImage screen = draw::DrawScreen(kind, buttons, faults);
    outputs.append({BitmapName(id), draw::EncodeBitmap16(screen)});
    // The open command reads the program folder's success screen with OpenCV, whose reader
    // widens 5-bit channels by a shift alone. A 24-bit copy holding the colours GDI shows for
    // the template reads the same through both.
    if (kind.role == Role::kSuccess) {
      outputs.append({QStringLiteral("interface00.bmp"),
                      draw::EncodeBitmap24(draw::ShownAs555(screen))});
    }
  }

  // Largest first, as the icon group lists them.
  const std::array<QImage, 3> icons{draw::DrawIconImage(64), draw::DrawIconImage(48),
                                    draw::DrawIconImage(32)};
  outputs.append({QStringLiteral("icon/128.ico"), draw::EncodeIcon(icons)});

  if (!faults.isEmpty()) {
    for (const QString& fault : faults) std::fprintf(stderr, "%s\n", qPrintable(fault));
    return 1;
  }
  return WriteAll(QDir(args[1]), outputs) ? 0 : 1;
}
