// The identifiers the window's resources (zoruka.rc) and code share.
#pragma once

#define IDM_MAINMENU1 100
#define IDA_MAINMENU1 101

// Menu items and their accelerators: each item's command.
#define IDM_OPEN1 200
#define IDM_CLOSE1 201
#define IDM_K3 202
#define IDM_K1 203
#define IDM_K2 204

// The controls. IDOK and IDCANCEL (1, 2) stay unused: the keyboard handling
// of dialogs sends them for Enter and Esc.
#define IDC_BUTTON1 300
#define IDC_EDIT1 301
#define IDC_MEMO1 302
