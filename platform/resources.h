// The resources of a program module, as data: what a resource script and its compiler would
// put into a Windows executable. The module's own code supplies one ResourceModule; the layer
// finds templates, strings and the version block in it by number, and bitmaps and icons in
// Qt's resource system under the module's prefix.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// One control of a dialog template. Positions and sizes are in dialog units.
struct DialogItemTemplate {
  int id;                 // control id; -1 for statics that no code addresses
  const char* className;  // "button", "static" or "edit"
  const char* text;       // UTF-8 text; empty for none
  int imageId;            // bitmap or icon number for SS_BITMAP / SS_ICON statics, else 0
  int16_t x, y, cx, cy;
  uint32_t style;
  uint32_t exStyle;
};

struct DialogTemplate {
  int id;
  bool extended;  // DIALOGEX rather than DIALOG
  uint32_t style;
  uint32_t exStyle;
  int16_t x, y, cx, cy;
  const char* caption;   // UTF-8; empty for none
  int pointSize;
  const char* faceName;  // UTF-8
  int weight;
  bool italic;
  int charset;
  std::span<const DialogItemTemplate> items;
};

struct StringResource {
  int id;
  const char* text;  // UTF-8
};

struct VersionString {
  const char* key;
  const char* value;  // UTF-8
};

struct VersionBlock {
  int id;
  int language;  // e.g. 0x0804
  uint16_t fileVersion[4];
  uint16_t productVersion[4];
  uint32_t flagMask, flags, os, fileType, fileSubtype;
  uint32_t fileDateMS, fileDateLS;
  const char* stringTable;  // e.g. "080404B0"
  std::span<const VersionString> strings;
  uint16_t translationLanguage, translationCodePage;
};

struct ResourceModule {
  int language;                                  // language of every resource, e.g. 2052
  std::span<const DialogTemplate> dialogs;
  std::span<const StringResource> strings;
  const VersionBlock* version;
  // Qt resource prefix under which "bitmap/<id>.bmp" and "icon/<id>.ico" lie, e.g. ":/brackwell".
  const char* qtPrefix;
};

}  // namespace platform
