#pragma once
// The platform's plain types and window messages, as the console's code uses them.

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = unsigned long;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPCTSTR = const char*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Window messages.
enum : UINT {
    WM_PAINT = 0x000F,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    PSM_SETWIZBUTTONS = 0x0400 + 112, // 1136
};

// Notifications a control sends its parent with WM_COMMAND.
enum : int {
    BN_CLICKED = 0,
    EN_SETFOCUS = 0x0100,
    EN_KILLFOCUS = 0x0200,
    EN_CHANGE = 0x0300,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    LBN_SELCANCEL = 3,
    CBN_SELCHANGE = 1,
};

// Wizard buttons of PSM_SETWIZBUTTONS.
enum : DWORD {
    PSWIZB_BACK = 0x1,
    PSWIZB_NEXT = 0x2,
    PSWIZB_FINISH = 0x4,
    PSWIZB_DISABLEDFINISH = 0x8,
};

// Results of a property sheet run as a wizard.
enum : int {
    ID_WIZBACK = 0x3023,
    ID_WIZNEXT = 0x3024,
    ID_WIZFINISH = 0x3025,
};

// ShowWindow commands and check states.
enum : int {
    SW_HIDE = 0,
    SW_SHOW = 5,
};
enum : UINT {
    BST_UNCHECKED = 0,
    BST_CHECKED = 1,
};

// List box and combo box results.
enum : int {
    LB_ERR = -1,
    CB_ERR = -1,
};

// Message box styles and answers, as the platform's message-box flags.
enum : unsigned {
    MB_OK = 0x0000,
    MB_YESNO = 0x0004,
    MB_ICONQUESTION = 0x0020,
    MB_DEFBUTTON2 = 0x0100,
};
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};
