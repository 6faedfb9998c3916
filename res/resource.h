// Numbers of the program's resources and of the controls that code addresses, in the form a
// resource compiler's header would give them.
#pragma once

// Dialog templates and the string table.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_BRACKWELL_DIALOG 102

// The application icon.
#define IDR_MAINFRAME 128

// Button pictures.
#define IDB_OPEN 134
#define IDB_SAVE 135
#define IDB_EXIT 136
#define IDB_SAVE_GREY 137

// Screens: the success template, one rejection screen per vetting result 1 to 5, the start screen.
#define IDB_SUCCESS 138
#define IDB_REJECT1 139
#define IDB_REJECT2 140
#define IDB_REJECT3 141
#define IDB_REJECT4 142
#define IDB_REJECT5 143
#define IDB_START 144

// Controls of the main window. The open and exit buttons are the dialog's IDOK (1) and
// IDCANCEL (2); statics that no code addresses have the id -1.
#define IDC_SAVE 3
#define IDC_PICTURE 1000
#define IDC_RESULT_LABEL 1001
#define IDC_SAMPLE_CAPTION 1002
#define IDC_PROCESSED_CAPTION 1003
#define IDC_RESULT_EDIT 1004
#define IDC_SCREEN 1006

// The about item of the main window's system menu.
#define IDM_ABOUTBOX 0x0010
