#pragma once
// Identifiers of Zelvi's own resources and commands. The framework's
// standard ids (ID_FILE_NEW, ID_APP_ABOUT, ...) live in platform/windefs.h.

#include "platform/core/windefs.h"

// Resource sets: the main window's, and the star windows' with their document type.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_ZELVITYPE = 129;

// Dialog templates and their controls.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_DENSITY = 130;
constexpr UINT IDD_VELOCITY = 131;
constexpr int IDC_DENSITY = 1000;
constexpr int IDC_DENSITY_SPIN = 1001;
constexpr int IDC_VELOCITY = 1003;
constexpr int IDC_VELOCITY_SPIN = 1004;

// Commands of the "&Stars" menu, the second toolbar and "Toolbar II".
constexpr UINT ID_STARS_REVERSE = 32771;
constexpr UINT ID_COLOR_NONE = 32772;
constexpr UINT ID_COLOR_RED = 32773;
constexpr UINT ID_COLOR_GREEN = 32774;
constexpr UINT ID_COLOR_BLUE = 32775;
constexpr UINT ID_STARS_DENSITY = 32776;
constexpr UINT ID_STARS_PAUSE = 32783;
constexpr UINT ID_STARS_EXPLODE = 32785; // has a prompt, but nothing sends it
constexpr UINT ID_STARS_VELOCITY = 32786;
constexpr UINT ID_STARS_SMOOTH = 32788;
constexpr UINT ID_STARS_VERTICAL = 32790;
constexpr UINT ID_RESTART_HORIZONTAL = 32794;
constexpr UINT ID_RESTART_VERTICAL = 32795;
constexpr UINT ID_VIEW_TOOLBAR2 = 32796;
