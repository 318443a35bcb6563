#pragma once
// Resource and control ids of pellam.exe.
#define IDI_PELLAM 101
#define IDD_CLOSE_PELLAM 114
#define IDC_UPPER_PANE 9999
#define IDC_LOWER_PANE 9998
#define IDC_SHUTDOWN 9997
#define IDC_LABEL 0xFFFF
