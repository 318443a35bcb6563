#pragma once
// Resource and control ids of the settings dialog.

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDD_JVM_SETTINGS 101

#define IDC_BROWSE 3
#define IDC_OPEN_CONSOLE 1000
#define IDC_DISABLE_DIRECTDRAW 1001
#define IDC_INCREMENTAL_GC 1002
#define IDC_MAX_MEMORY 1003
#define IDC_SKIP_FONT_CHECK 1004
#define IDC_JAVA_EXECUTABLE 1006
