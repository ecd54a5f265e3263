// Resource, control and command ids, in one place. Plain defines, so the
// resource compiler reads this header too.
#pragma once

#define IDI_PARLIX 100
#define IDD_SETTINGS 200
#define IDD_DOWNLOAD 300
#define IDD_QUICKTEXT 400

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Main window controls.
#define IDC_VOICE_COMBO 100
#define IDC_STATUS_LABEL 101
#define IDC_MENU_BUTTON 102
#define IDC_HISTORY_LOG 103
#define IDC_ACTIVITY_LABEL 104
#define IDC_REPEAT_BUTTON 105
#define IDC_STOP_BUTTON 106
#define IDC_INPUT_BOX 107
#define IDC_SEND_BUTTON 108
#define IDC_SEND_ON_ENTER_CHECK 109
#define IDC_SIDETONE_CHECK 110
#define IDC_SIDETONE_SLIDER 111
#define IDC_CLEAR_LOG_BUTTON 112
#define IDC_QUICK_TEXT_FIRST 130  // buttons 130 to 135

// Main menu and quick text context menu commands.
#define IDM_SETTINGS 200
#define IDM_CLEAR_LOG 201
#define IDM_ALWAYS_ON_TOP 202
#define IDM_SHOW_VOICE_NAME 203
#define IDM_SHOW_QUICK_TEXTS 204
#define IDM_QUICK_SEND 205
#define IDM_QUICK_INSERT 206
#define IDM_QUICK_EDIT 207
#define IDM_QUICK_CLEAR 208
#define IDM_QUICK_CLICK_SENDS 209
#define IDM_ABOUT 210

// Quick text dialog.
#define IDC_QT_CAPTION 4001
#define IDC_QT_TEXT 4002
#define IDC_QT_VOICE 4003

// Download voices dialog (IDD_DOWNLOAD)
#define IDC_DOWNLOAD_FILTER 3001
#define IDC_DOWNLOAD_INT8 3002
#define IDC_DOWNLOAD_REFRESH 3003
#define IDC_DOWNLOAD_LIST 3004
#define IDC_DOWNLOAD_STATUS 3005
#define IDC_DOWNLOAD_PROGRESS 3006
#define IDC_DOWNLOAD_FROM_FILE 3007
#define IDC_DOWNLOAD_SELECTED 3008
