// Placeholder bodies so that code written against the headers links; replaced piece by piece.
#include "platform/mfc.h"
#include "platform/qtbridge.h"

// The id is cut to its low 16 bits before it becomes a pointer value: 5 gives 5, 70000 gives 4464,
// and -1 gives 65535.
LPCSTR MAKEINTRESOURCE(int id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
// A name counts as a number when its pointer value is below 65536, so a null name counts as one
// too.
bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }
// The Win32 calls here answer zero, FALSE or null, so callers take their failure path.
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL IsWindow(HWND) { return FALSE; }
BOOL ShowWindow(HWND, int) { return FALSE; }
BOOL IsWindowVisible(HWND) { return FALSE; }
BOOL IsIconic(HWND) { return FALSE; }
BOOL GetClientRect(HWND, LPRECT) { return FALSE; }
HWND GetDlgItem(HWND, int) { return nullptr; }
int GetDlgCtrlID(HWND) { return 0; }
// Every metric reads as 32, whatever is asked. PaintStatic sizes icons by SM_CXICON, so they come
// out 32 by 32 pixels.
int GetSystemMetrics(int) { return 32; }
HMENU GetSystemMenu(HWND, BOOL) { return nullptr; }
BOOL AppendMenuA(HMENU, UINT, UINT_PTR, LPCSTR) { return FALSE; }
// -1 and 0xFFFFFFFF are the values these menu calls give on Win32 for a missing menu or item.
int GetMenuItemCount(HMENU) { return -1; }
UINT GetMenuItemID(HMENU, int) { return 0xFFFFFFFF; }
UINT GetMenuState(HMENU, UINT, UINT) { return 0xFFFFFFFF; }
int GetMenuStringA(HMENU, UINT, LPSTR, int, UINT) { return 0; }
HBITMAP LoadBitmapA(HINSTANCE, LPCSTR) { return nullptr; }
HICON LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }
HANDLE LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT) { return nullptr; }
HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  LPCSTR) {
  return nullptr;
}
BOOL DeleteObject(HGDIOBJ) { return FALSE; }
BOOL DrawIcon(HDC, int, int, HICON) { return FALSE; }
// Returns 0 and writes nothing into the buffer, so a caller must check the length before reading
// the buffer.
DWORD GetModuleFileNameA(HMODULE, LPSTR, DWORD) { return 0; }
BOOL PathRemoveFileSpecA(LPSTR) { return FALSE; }

// Type checks fail for every object, even one tested against its own class.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass*) const { return FALSE; }
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr};
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
BOOL CObject::IsKindOf(const CRuntimeClass*) const { return FALSE; }

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
BOOL CCmdTarget::OnCmdMsg(UINT, int) { return FALSE; }
// The map is in static storage, so the returned pointer stays valid after the call. It holds a
// single entry and no link to another map.
const platform::MessageMap* CCmdTarget::GetThisMessageMap() {
  static constexpr platform::MessageMapEntry kEntries[] = {{0, 0, 0, 0, nullptr}};
  static constexpr platform::MessageMap kMap = {nullptr, kEntries};
  return &kMap;
}
// Calls through a CCmdTarget pointer get the same map as GetThisMessageMap.
const platform::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Null text becomes the empty string, both here and in assignment.
CString::CString(LPCSTR text) : m_text(text ? text : "") {}
CString& CString::operator=(LPCSTR text) { m_text = text ? text : ""; return *this; }
// The CString members below return empty strings, zero or FALSE, and leave the string as it was.
char CString::GetAt(int) const { return 0; }
CString CString::Left(int) const { return {}; }
CString CString::Right(int) const { return {}; }
CString CString::Mid(int) const { return {}; }
CString CString::Mid(int, int) const { return {}; }
CString& CString::operator+=(const CString&) { return *this; }
CString& CString::operator+=(LPCSTR) { return *this; }
CString& CString::operator+=(char) { return *this; }
// Concatenation returns one operand unchanged: a + b and a + "x" give a, while "x" + b gives b.
CString operator+(const CString& a, const CString&) { return a; }
CString operator+(const CString& a, LPCSTR) { return a; }
CString operator+(LPCSTR, const CString& b) { return b; }
// The comparison is false even for equal text.
bool operator==(const CString&, LPCSTR) { return false; }
BOOL CString::LoadString(UINT) { return FALSE; }
// No buffer is handed out: the result is null for any length, and ReleaseBuffer changes nothing.
LPSTR CString::GetBuffer(int) { return nullptr; }
void CString::ReleaseBuffer(int) {}

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()
CWinApp::CWinApp(LPCSTR) {}
CWinApp::~CWinApp() = default;
// The start-up steps report success, and Run returns 0 without running a message loop.
BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() { return 0; }
int CWinApp::ExitInstance() { return 0; }
HICON CWinApp::LoadIcon(UINT) const { return nullptr; }
void CWinApp::OnHelp() {}
BOOL CWinApp::Enable3dControls() { return TRUE; }
// No application object or instance handle is known: both come back null, and
// AfxFindResourceHandle finds no module.
CWinApp* AfxGetApp() { return nullptr; }
HINSTANCE AfxGetInstanceHandle() { return nullptr; }
HINSTANCE AfxGetResourceHandle() { return nullptr; }
HINSTANCE AfxFindResourceHandle(LPCSTR, LPCSTR) { return nullptr; }
void AfxEnableControlContainer(COccManager*) {}
// Returns 0 without using the module it is given.
int AfxWinMain(int, char**, const platform::ResourceModule&) { return 0; }

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()
CWnd::~CWnd() = default;
// No handle maps to a CWnd, and the CWnd calls below answer FALSE, zero or null.
CWnd* CWnd::FromHandle(HWND) { return nullptr; }
BOOL CWnd::SubclassWindow(HWND) { return FALSE; }
HWND CWnd::UnsubclassWindow() { return nullptr; }
BOOL CWnd::DestroyWindow() { return FALSE; }
LRESULT CWnd::SendMessage(UINT, WPARAM, LPARAM) { return 0; }
BOOL CWnd::ShowWindow(int) { return FALSE; }
BOOL CWnd::IsWindowVisible() const { return FALSE; }
BOOL CWnd::IsIconic() const { return FALSE; }
void CWnd::GetClientRect(LPRECT) const {}
CWnd* CWnd::GetDlgItem(int) const { return nullptr; }
int CWnd::GetDlgCtrlID() const { return 0; }
CMenu* CWnd::GetSystemMenu(BOOL) const { return nullptr; }
void CWnd::SetFont(CFont*, BOOL) {}
LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) { return 0; }
LRESULT CWnd::Default() { return 0; }
LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }
BOOL CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
void CWnd::OnSysCommand(UINT, LPARAM) {}
void CWnd::OnPaint() {}
HCURSOR CWnd::OnQueryDragIcon() { return nullptr; }

// Only the direction flag and the dialog are kept. PrepareCtrl finds no control, and DDX_Control
// binds nothing.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
HWND CDataExchange::PrepareCtrl(int) { return nullptr; }
void DDX_Control(CDataExchange*, int, CWnd&) {}

IMPLEMENT_DYNAMIC(CDialog, CWnd)
BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() = default;
// -1 is the value MFC's DoModal gives when the dialog cannot be created. OnInitDialog and
// UpdateData still report success.
int CDialog::DoModal() { return -1; }
void CDialog::EndDialog(int) {}
BOOL CDialog::OnInitDialog() { return TRUE; }
BOOL CDialog::UpdateData(BOOL) { return TRUE; }
BOOL CDialog::OnCmdMsg(UINT, int) { return FALSE; }
void CDialog::OnOK() {}
void CDialog::OnCancel() {}
void CDialog::DoDataExchange(CDataExchange*) {}
LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

IMPLEMENT_DYNAMIC(CStatic, CWnd)
HBITMAP CStatic::SetBitmap(HBITMAP) { return nullptr; }
HBITMAP CStatic::GetBitmap() const { return nullptr; }
IMPLEMENT_DYNAMIC(CButton, CWnd)
HBITMAP CButton::SetBitmap(HBITMAP) { return nullptr; }
HBITMAP CButton::GetBitmap() const { return nullptr; }
IMPLEMENT_DYNAMIC(CEdit, CWnd)

IMPLEMENT_DYNAMIC(CMenu, CObject)
CMenu* CMenu::FromHandle(HMENU) { return nullptr; }
// Menus stay empty: AppendMenu adds no item, the count is 0, and every item's id and state read as
// 0.
BOOL CMenu::AppendMenu(UINT, UINT_PTR, LPCSTR) { return FALSE; }
UINT CMenu::GetMenuItemCount() const { return 0; }
UINT CMenu::GetMenuItemID(int) const { return 0; }
UINT CMenu::GetMenuState(UINT, UINT) const { return 0; }
int CMenu::GetMenuString(UINT, CString&, UINT) const { return 0; }

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
CGdiObject::~CGdiObject() = default;
BOOL CGdiObject::DeleteObject() { return FALSE; }
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
CFont::operator HFONT() const { return nullptr; }
// CreateFont fails for every request, and the conversion to HFONT gives null.
BOOL CFont::CreateFont(int, int, int, int, int, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                       LPCSTR) {
  return FALSE;
}
IMPLEMENT_DYNAMIC(CDC, CObject)
BOOL CDC::DrawIcon(int, int, HICON) { return FALSE; }
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
CPaintDC::CPaintDC(CWnd*) : m_hWnd(nullptr) {}
CPaintDC::~CPaintDC() = default;

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR, LPCSTR, DWORD dwFlags, LPCSTR, CWnd* pParentWnd)
    : CDialog(0, pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_dwFlags(dwFlags) {}
// The file dialog ends as if the user had cancelled it. GetPathName returns m_pathName, which no
// code in this file assigns.
int CFileDialog::DoModal() { return IDCANCEL; }
CString CFileDialog::GetPathName() const { return m_pathName; }

namespace platform {
void SetResourceModule(const ResourceModule*) {}
void PrepareFontConfig() {}
void InstallFontSubstitutions() {}
// Dialog units pass through unchanged: 10 units are 10 pixels in both directions.
int DialogUnitsToPixelsX(int units) { return units; }
int DialogUnitsToPixelsY(int units) { return units; }
QStringList QtNameFiltersFromMfc(const QString&) { return {}; }
QWidget* WidgetFromHandle(HWND) { return nullptr; }
HWND HandleFromWidget(const QWidget*) { return nullptr; }
QImage ImageFromBitmap(HBITMAP) { return {}; }
QImage ImageFromIcon(HICON, int) { return {}; }
QPainter* PainterFromDC(HDC) { return nullptr; }
QImage RenderWindow(HWND) { return {}; }
// Reports 0 live objects, which matches CreateFontA and LoadBitmapA, since neither one creates an
// object.
int LiveGdiObjectCount() { return 0; }
// The hook is not kept, so no message is reported to it.
void SetMessageHook(MessageHook) {}
}  // namespace platform
