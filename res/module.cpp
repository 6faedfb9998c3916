/*
 * Describes the program's resources as constant data: the about box and main window dialog
 * templates with their controls, a one-entry string table and a version block. All of these are
 * joined in one ResourceModule together with the Qt resource prefix under which the pictures are
 * found. The main window's three picture buttons take their rectangles from main_buttons, so they
 * cover the pictures that the screen drawing paints at the same place. BrackwellResourceModule
 * hands out that module and registers the pictures with Qt on its first call only.
 */
#include "module.h"

#include <array>
#include <cstdint>

#include <QtCore/QtGlobal>

#include "main_buttons.h"
#include "platform/win32.h"
#include "resource.h"

namespace {

// Fixed-part values of the version block.
constexpr uint32_t VS_FFI_FILEFLAGSMASK = 0x3F;
constexpr uint32_t VOS__WINDOWS32 = 0x4;
constexpr uint32_t VFT_APP = 0x1;

// Statics that no code addresses.
constexpr int IDC_STATIC = -1;

constexpr int VS_VERSION_INFO = 1;
constexpr int kLanguageChinesePrc = 0x0804;  // 2052
constexpr int kDefaultCharset = static_cast<int>(DEFAULT_CHARSET);
constexpr const char* kDialogFont = "宋体";
constexpr const char* kRightsNotice = "Copyright (C) 2026";

// BS_BITMAP makes these buttons show a bitmap instead of their text, and WS_TABSTOP lets the
// keyboard reach each of them.
constexpr DWORD kPictureButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP;
// Without WS_VISIBLE, controls built with this style stay hidden.
constexpr DWORD kHiddenCaption = WS_CHILD | WS_BORDER | WS_GROUP | SS_CENTER | SS_CENTERIMAGE;
constexpr DWORD kSunkenFrame = WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE;

// The main window: a borderless full-window picture with three picture buttons over it. The
// controls after the picture carry no WS_VISIBLE and stay hidden.
constexpr std::array<platform::DialogItemTemplate, 10> kMainItems{{
    {IDOK, "button", "打开照片文件", 0, main_buttons::kOpen.x, main_buttons::kOpen.y,
     main_buttons::kOpen.cx, main_buttons::kOpen.cy, kPictureButton, 0},
    {IDC_SAVE, "button", "保存照片文件", 0, main_buttons::kSave.x, main_buttons::kSave.y,
     main_buttons::kSave.cx, main_buttons::kSave.cy, kPictureButton, 0},
    {IDCANCEL, "button", "退出操作", 0, main_buttons::kExit.x, main_buttons::kExit.y,
     main_buttons::kExit.cx, main_buttons::kExit.cy, kPictureButton, 0},
    {IDC_SCREEN, "static", "", IDB_START, 0, 0, 467, 325, WS_CHILD | WS_VISIBLE | SS_BITMAP,
     WS_EX_TRANSPARENT},
    {IDC_RESULT_LABEL, "static", "检查结果：", 0, 235, 295, 48, 13,
     WS_CHILD | WS_BORDER | WS_GROUP | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE, 0},
    {IDC_RESULT_EDIT, "edit", "", 0, 80, 295, 15, 14,
     WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_READONLY, kSunkenFrame},
    {IDC_SAMPLE_CAPTION, "static", "标准证件照样式", 0, 60, 295, 15, 10, kHiddenCaption,
     kSunkenFrame},
    {IDC_PICTURE, "static", "", 0, 5, 295, 8, 10, WS_CHILD | WS_BORDER | WS_GROUP | SS_LEFT | SS_NOTIFY,
     kSunkenFrame},
    {IDC_PROCESSED_CAPTION, "static", "系统处理后图片", 0, 15, 295, 15, 8, kHiddenCaption,
     kSunkenFrame},
    {IDC_STATIC, "static", "", 0, 360, 215, 40, 55, WS_CHILD | SS_BLACKFRAME, kSunkenFrame},
}};

// In both item lists the fourth field names a picture resource: here the icon static shows
// IDR_MAINFRAME, just as the main screen static starts on IDB_START.
constexpr std::array<platform::DialogItemTemplate, 4> kAboutItems{{
    {IDC_STATIC, "static", "", IDR_MAINFRAME, 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
    {IDC_STATIC, "static", "Brackwell 1.0 版", 0, 40, 10, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0},
    {IDC_STATIC, "static", kRightsNotice, 0, 40, 25, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0},
    {IDOK, "button", "确定", 0, 178, 7, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
}};

// The about box is a captioned modal frame with a system menu. The main window is a visible popup
// with no caption, and WS_EX_APPWINDOW gives it a taskbar button. Sizes are in dialog units.
constexpr std::array<platform::DialogTemplate, 2> kDialogs{{
    {IDD_ABOUTBOX, false, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0,
     0, 235, 55, "关于 Brackwell", 9, kDialogFont, 0, false, kDefaultCharset, kAboutItems},
    {IDD_BRACKWELL_DIALOG, true, WS_POPUP | WS_VISIBLE | DS_SETFONT, WS_EX_APPWINDOW, 0, 0, 467,
     320, "", 9, kDialogFont, 0, false, kDefaultCharset, kMainItems},
}};

// The & before A marks the menu item's access key.
constexpr std::array<platform::StringResource, 1> kStrings{{
    {IDS_ABOUTBOX, "关于 Brackwell(&A)..."},
}};

constexpr std::array<platform::VersionString, 9> kVersionStrings{{
    {"CompanyName", ""},
    {"FileDescription", "Brackwell Microsoft 基础类应用程序"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Brackwell"},
    {"LegalCopyright", kRightsNotice},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "brackwell"},
    {"ProductName", "Brackwell 应用程序"},
    {"ProductVersion", "1, 0, 0, 1"},
}};

// The block key "080404B0" is the language 0x0804 and code page 1200 (0x04B0) written in hex, the
// same pair that is given as numbers after it.
constexpr platform::VersionBlock kVersion{
    VS_VERSION_INFO, kLanguageChinesePrc, {1, 0, 0, 1}, {1, 0, 0, 1}, VS_FFI_FILEFLAGSMASK, 0,
    VOS__WINDOWS32, VFT_APP, 0, 0, 0, "080404B0", kVersionStrings, kLanguageChinesePrc, 1200,
};

// Pictures are looked up under this prefix; a prefix with nothing behind it leaves their handles
// null.
constexpr platform::ResourceModule kModule{
    kLanguageChinesePrc, kDialogs, kStrings, &kVersion, ":/brackwell",
};

}  // namespace

// The pictures live in a static library, whose Qt resource initialiser the linker would drop
// unless something refers to it; calling it here also registers them before the first lookup.
static void RegisterPictures() { Q_INIT_RESOURCE(brackwell_pictures); }

// The function-local static runs the comma expression once, on the first call, registering the
// pictures and yielding true. C++ initialises such a static only once, even under concurrent
// calls, and the cast only marks the flag as used.
const platform::ResourceModule& BrackwellResourceModule() {
  static const bool registered = (RegisterPictures(), true);
  static_cast<void>(registered);
  return kModule;
}
