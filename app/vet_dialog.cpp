#include "vet_dialog.h"

#include "about_dialog.h"

BEGIN_MESSAGE_MAP(CVetDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_SAVE, &CVetDlg::OnSavePhoto)
END_MESSAGE_MAP()

CVetDlg::CVetDlg(CWnd* pParent) : CDialog(IDD, pParent) {
  m_hIcon = ::LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_MAINFRAME), RT_GROUP_ICON),
                        MAKEINTRESOURCE(IDR_MAINFRAME));
}

// The window is gone by now (DoModal destroys it), so no control still shows these bitmaps.
CVetDlg::~CVetDlg() { DeleteBitmaps(); }

void CVetDlg::DeleteBitmaps() {
  for (HBITMAP* phBitmap : {&m_hbmOpen, &m_hbmSave, &m_hbmSaveGrey, &m_hbmExit, &m_hbmSuccess,
                            &m_hbmReject1, &m_hbmReject2, &m_hbmReject3, &m_hbmReject4,
                            &m_hbmReject5, &m_hbmStart}) {
    if (*phBitmap != nullptr) {
      ::DeleteObject(reinterpret_cast<HGDIOBJ>(*phBitmap));
      *phBitmap = nullptr;
    }
  }
}

void CVetDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SCREEN, m_stcScreen);
  DDX_Control(pDX, IDCANCEL, m_btnExit);
  DDX_Control(pDX, IDC_SAVE, m_btnSave);
  DDX_Control(pDX, IDOK, m_btnOpen);
  DDX_Control(pDX, IDC_RESULT_EDIT, m_editResult);
  DDX_Control(pDX, IDC_RESULT_LABEL, m_stcResultLabel);
  DDX_Control(pDX, IDC_PICTURE, m_stcPicture);
}

BOOL CVetDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  // The about item goes at the end of the system menu. The command id must lie in the range
  // of system commands, whose low four bits are the system's own.
  static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX && IDM_ABOUTBOX < 0xF000);
  CMenu* pSysMenu = GetSystemMenu(FALSE);
  if (pSysMenu != nullptr) {
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
  }

  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  m_nReserved = 0;
  m_pPhoto.release();

  // When the font cannot be made the controls are sent a null font and keep the system's.
  m_pFont = std::make_unique<CFont>();
  m_pFont->CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DECORATIVE | DEFAULT_PITCH, "宋体");
  for (int nID : {IDOK, IDC_SAVE, IDCANCEL, IDC_SAMPLE_CAPTION, IDC_PROCESSED_CAPTION,
                  IDC_RESULT_LABEL}) {
    if (CWnd* pControl = GetDlgItem(nID); pControl != nullptr) {
      pControl->SetFont(m_pFont.get());
    }
  }
  m_editResult.SetFont(m_pFont.get());

  m_btnSave.ShowWindow(SW_HIDE);

  // A dialog object run again lets go of the pictures of its earlier window first.
  DeleteBitmaps();
  HINSTANCE hInstance = AfxGetInstanceHandle();
  m_hbmOpen = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_OPEN));
  m_hbmSave = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_SAVE));
  m_hbmSaveGrey = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_SAVE_GREY));
  m_hbmExit = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_EXIT));
  m_hbmSuccess = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_SUCCESS));
  m_hbmReject1 = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_REJECT1));
  m_hbmReject2 = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_REJECT2));
  m_hbmReject3 = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_REJECT3));
  m_hbmReject4 = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_REJECT4));
  m_hbmReject5 = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_REJECT5));
  m_hbmStart = ::LoadBitmapA(hInstance, MAKEINTRESOURCE(IDB_START));

  m_btnOpen.SetBitmap(m_hbmOpen);
  m_btnSave.SetBitmap(m_hbmSave);
  m_btnExit.SetBitmap(m_hbmExit);
  // From here on the screen shows the dialog's own start bitmap, the one the commands show
  // again later. The copy that the template gave the control comes back to us: let it go.
  HBITMAP hTemplateScreen = m_stcScreen.SetBitmap(m_hbmStart);
  if (hTemplateScreen != nullptr && hTemplateScreen != m_hbmStart) {
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(hTemplateScreen));
  }

  // TRUE: the dialog manager focuses the first control that takes the focus, the open button.
  return TRUE;
}

void CVetDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

POINT IconCornerInClient(const RECT& client, int cx, int cy) {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  return POINT{(width - cx + 1) / 2, (height - cy + 1) / 2};
}

// While minimised the window draws its icon centred; otherwise its controls paint themselves.
void CVetDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cxIcon = ::GetSystemMetrics(SM_CXICON);
  const int cyIcon = ::GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(&rect);
  const POINT corner = IconCornerInClient(rect, cxIcon, cyIcon);
  dc.DrawIcon(corner.x, corner.y, m_hIcon);
}

// The icon stands for the cursor while the minimised window is dragged.
HCURSOR CVetDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
