// Resource ids, in one place.
#pragma once

#define IDI_PARLIX 100
#define IDD_SETTINGS 200
#define IDD_DOWNLOAD 300
#define IDD_QUICKTEXT 400

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
