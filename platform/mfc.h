// The MFC subset that the program's window classes are written against: the application and
// dialog framework, the control wrappers, data exchange, run-time class records and message
// maps. Spellings follow MFC so that the window code reads as MFC code; the inside is the
// layer's own, drawn and run by Qt.
#pragma once

#include <string>
#include <type_traits>

#include "platform/resources.h"
#include "platform/win32.h"

class CCmdTarget;
class CWnd;
namespace platform {
struct DialogRun;
struct DialogManager;
}  // namespace platform
class CMenu;
class CFont;

// --- Run-time class records -----------------------------------------------------------------

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  CRuntimeClass* m_pBaseClass;

  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// A class that declares a record answers GetRuntimeClass with it; a class that declares none
// answers with its nearest base's.
#define DECLARE_DYNAMIC(class_name)         \
 public:                                    \
  static CRuntimeClass class##class_name;   \
  CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                      \
  CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),           \
                                                 &base_class_name::class##base_class_name}; \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

// --- Message maps -------------------------------------------------------------------------

namespace platform {

// A handler row calls its typed member function through a thunk made for that entry.
using MessageThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  UINT message;  // WM_... ; WM_COMMAND for command rows
  UINT code;     // notification code of command rows (BN_CLICKED = 0), else 0
  UINT id;       // first command id of command rows, else 0
  UINT lastId;   // last command id of command rows, else 0
  MessageThunk thunk;  // null in the closing row
};

struct MessageMap {
  const MessageMap* (*base)();  // the base class's map; null for CCmdTarget's
  const MessageMapEntry* entries;
};

namespace detail {

template <class F, class Signature>
struct HasSignature : std::false_type {};
template <class C, class R, class... A>
struct HasSignature<R (C::*)(A...), R(A...)> : std::true_type {};

template <class Target, auto Handler>
LRESULT ThunkVoid(CCmdTarget* target, WPARAM, LPARAM) {
  static_assert(HasSignature<decltype(Handler), void()>::value,
                "this message map entry needs a handler of the form void f()");
  (static_cast<Target*>(target)->*Handler)();
  return 0;
}

template <class Target, auto Handler>
LRESULT ThunkSysCommand(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
  static_assert(HasSignature<decltype(Handler), void(UINT, LPARAM)>::value,
                "ON_WM_SYSCOMMAND needs a handler of the form void OnSysCommand(UINT, LPARAM)");
  (static_cast<Target*>(target)->*Handler)(static_cast<UINT>(wParam), lParam);
  return 0;
}

template <class Target, auto Handler>
LRESULT ThunkQueryDragIcon(CCmdTarget* target, WPARAM, LPARAM) {
  static_assert(HasSignature<decltype(Handler), HCURSOR()>::value,
                "ON_WM_QUERYDRAGICON needs a handler of the form HCURSOR OnQueryDragIcon()");
  return reinterpret_cast<LRESULT>((static_cast<Target*>(target)->*Handler)());
}

}  // namespace detail
}  // namespace platform

#define DECLARE_MESSAGE_MAP()                                        \
 public:                                                             \
  static const ::platform::MessageMap* GetThisMessageMap();          \
  const ::platform::MessageMap* GetMessageMap() const override;      \
                                                                     \
 protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
  const ::platform::MessageMap* theClass::GetMessageMap() const {                        \
    return GetThisMessageMap();                                                          \
  }                                                                                      \
  const ::platform::MessageMap* theClass::GetThisMessageMap() {                          \
    using ThisClass [[maybe_unused]] = theClass;                                         \
    using TheBaseClass = baseClass;                                                      \
    static constexpr ::platform::MessageMapEntry kEntries[] = {

#define END_MESSAGE_MAP()                                                                \
  {0, 0, 0, 0, nullptr}                                                                  \
  }                                                                                      \
  ;                                                                                      \
  static constexpr ::platform::MessageMap kMap = {&TheBaseClass::GetThisMessageMap,      \
                                                  kEntries};                             \
  return &kMap;                                                                          \
  }

#define ON_WM_SYSCOMMAND()                                                                 \
  {WM_SYSCOMMAND, 0, 0, 0,                                                                 \
   &::platform::detail::ThunkSysCommand<ThisClass, &ThisClass::OnSysCommand>},
#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, 0, &::platform::detail::ThunkVoid<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON()                                                              \
  {WM_QUERYDRAGICON, 0, 0, 0,                                                              \
   &::platform::detail::ThunkQueryDragIcon<ThisClass, &ThisClass::OnQueryDragIcon>},
#define ON_COMMAND(id, memberFxn)                                       \
  {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id),         \
   &::platform::detail::ThunkVoid<ThisClass, memberFxn>},
#define ON_BN_CLICKED(id, memberFxn)                                    \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id), \
   &::platform::detail::ThunkVoid<ThisClass, memberFxn>},

#define afx_msg

// The help command that a help request sends.
inline constexpr UINT ID_HELP = 0xE146;

// --- Command targets ----------------------------------------------------------------------

class CCmdTarget : public CObject {
 public:
  // Runs the handler of the command nID with notification code nCode from this object's
  // message map or its bases'; FALSE when none handles it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

  static const ::platform::MessageMap* GetThisMessageMap();
  virtual const ::platform::MessageMap* GetMessageMap() const;

  DECLARE_DYNAMIC(CCmdTarget)

 protected:
  CCmdTarget() = default;
};

// --- Strings ------------------------------------------------------------------------------

// A narrow (UTF-8) string with MFC's operations that the window code uses.
class CString {
 public:
  CString() = default;
  CString(LPCSTR text);  // NOLINT: converts as MFC's does
  CString(const CString&) = default;
  CString& operator=(const CString&) = default;
  CString& operator=(LPCSTR text);

  operator LPCSTR() const { return m_text.c_str(); }  // NOLINT
  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty() ? TRUE : FALSE; }

  // A byte count, clamped to the string as MFC clamps it.
  CString Right(int nCount) const;

  CString& operator+=(LPCSTR text);
  friend CString operator+(const CString& a, LPCSTR b);
  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, LPCSTR b);
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }

  // Loads string resource nID of the program's module; FALSE (and an empty string) when the
  // module has no such string.
  BOOL LoadString(UINT nID);

  // A writable buffer of at least nMinBufLength bytes plus the terminating zero;
  // ReleaseBuffer takes the text up to nNewLength bytes or, with -1, up to the first zero.
  LPSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);

 private:
  std::string m_text;
};

// --- Application --------------------------------------------------------------------------

class COccManager;

// The one application object; the framework entry finds it and runs it.
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitApplication();
  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();

  // The help command. The system supplies no help content, so it shows nothing.
  afx_msg void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  LPCSTR m_pszAppName = nullptr;

  DECLARE_DYNAMIC(CWinApp)
  DECLARE_MESSAGE_MAP()

  // The 3-D look is the only look here; kept for code written for older systems.
  BOOL Enable3dControls();
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module that holds resource lpszName of type lpszType; the program's module, or null when
// it holds no such resource.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
// A message box owned by the application's main window and captioned with the application's
// name, as MessageBoxA shows it. nIDHelp names a help topic; the system has no help, so it is
// not used.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Control containment for ActiveX controls; the system hosts none, so this does nothing.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);

// The framework's entry, in place of WinMain: creates the Qt application, registers the
// program's resources, sets up the fonts, runs the one CWinApp object's InitInstance and, if it
// returns TRUE, its Run. Returns the exit code (0 when InitInstance returns FALSE).
int AfxWinMain(int argc, char** argv, const platform::ResourceModule& resources);

// --- Windows ------------------------------------------------------------------------------

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;  // destroys a window still attached
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The window object of hWnd: the one attached to it, or a wrapper that lives as long as the
  // window; null for a null or destroyed handle.
  static CWnd* FromHandle(HWND hWnd);

  BOOL SubclassWindow(HWND hWnd);  // attach this object to an existing window
  BOOL DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  void GetClientRect(LPRECT lpRect) const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  CMenu* GetSystemMenu(BOOL bRevert) const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);

  // Every message to an attached window arrives here: the message map first, then the
  // window's default processing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  DECLARE_DYNAMIC(CWnd)
  DECLARE_MESSAGE_MAP()

  // Default processing of the message being handled, with its own parameters.
  LRESULT Default();
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

  // Handlers that the default processing stands behind.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
};

// --- Dialogs ------------------------------------------------------------------------------

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  // The control nIDC of the dialog, or null when the dialog has none.
  HWND PrepareCtrl(int nIDC);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Binds rControl to control nIDC of the dialog, so that messages to the control reach
// rControl's message map; a missing control leaves rControl unbound.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// A modal dialog made from a dialog template of the program's module.
//
// DoModal creates the window and its controls from the template, runs OnInitDialog, shows the
// window and runs a nested event loop until EndDialog; then it destroys the window and returns
// the EndDialog code. It returns -1 at once when the template cannot be found. The dialog
// commands IDOK and IDCANCEL (buttons 1 and 2, Enter and Esc, SC_CLOSE) go to OnOK and OnCancel.
class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  virtual int DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  BOOL OnCmdMsg(UINT nID, int nCode) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

  DECLARE_DYNAMIC(CDialog)
  DECLARE_MESSAGE_MAP()

  virtual void OnOK();      // ends the dialog with IDOK
  virtual void OnCancel();  // ends the dialog with IDCANCEL
  virtual void DoDataExchange(CDataExchange* pDX);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend struct platform::DialogManager;
  platform::DialogRun* m_run = nullptr;  // the window's state while DoModal runs
};

// --- Controls -----------------------------------------------------------------------------

class CStatic : public CWnd {
 public:
  CStatic() = default;
  HBITMAP SetBitmap(HBITMAP hBitmap);  // STM_SETIMAGE; returns the previous bitmap
  HBITMAP GetBitmap() const;           // STM_GETIMAGE

  DECLARE_DYNAMIC(CStatic)
};

class CButton : public CWnd {
 public:
  CButton() = default;
  HBITMAP SetBitmap(HBITMAP hBitmap);  // BM_SETIMAGE; returns the previous image
  HBITMAP GetBitmap() const;           // BM_GETIMAGE

  DECLARE_DYNAMIC(CButton)
};

class CEdit : public CWnd {
 public:
  CEdit() = default;

  DECLARE_DYNAMIC(CEdit)
};

// --- Menus --------------------------------------------------------------------------------

class CMenu : public CObject {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }  // NOLINT
  HMENU GetSafeHmenu() const { return m_hMenu; }

  // The wrapper of hMenu, living as long as the menu; null for a null handle.
  static CMenu* FromHandle(HMENU hMenu);

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;

  DECLARE_DYNAMIC(CMenu)
};

// --- GDI objects --------------------------------------------------------------------------

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override;  // deletes the object it holds
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL DeleteObject();

  DECLARE_DYNAMIC(CGdiObject)
};

class CFont : public CGdiObject {
 public:
  CFont() = default;
  operator HFONT() const;  // NOLINT

  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                  BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                  BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                  BYTE nPitchAndFamily, LPCSTR lpszFacename);

  DECLARE_DYNAMIC(CFont)
};

class CDC : public CObject {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }  // NOLINT
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON hIcon);

  DECLARE_DYNAMIC(CDC)
};

// Painting of one WM_PAINT. Within the paint event that made the message it draws on the
// window itself; a WM_PAINT sent by code paints onto a surface that nobody sees.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  DECLARE_DYNAMIC(CPaintDC)

 private:
  HWND m_hWnd;
};

// --- Common dialogs -------------------------------------------------------------------------

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// The open or save dialog, shown as Qt's own (non-native) file dialog. The MFC filter
// "text|patterns|...||" becomes Qt name filters with the same patterns; in save mode
// OFN_OVERWRITEPROMPT asks before an existing file is named; in open mode a typed name need not
// exist unless OFN_FILEMUSTEXIST is given. Without OFN_NOCHANGEDIR, a confirmed dialog makes the
// chosen file's folder the current directory, as Windows does.
class CFileDialog : public CDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr,
                       LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LPCSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

  int DoModal() override;  // IDOK or IDCANCEL
  CString GetPathName() const;

  DECLARE_DYNAMIC(CFileDialog)

 private:
  BOOL m_bOpenFileDialog;
  CString m_defExt;
  CString m_fileName;
  DWORD m_dwFlags;
  CString m_filter;
  CString m_pathName;
};
