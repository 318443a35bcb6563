/* Control identifiers of the dialog templates in the language modules. The
   installer finds its controls by these numbers, and every language module
   lays its templates out with them; plain defines, so that the resource
   compiler reads this file too. */
#ifndef PELLAM_INSTALLER_TEMPLATE_IDS_H
#define PELLAM_INSTALLER_TEMPLATE_IDS_H

/* "DLGPROMPTSTR": the string prompt. */
#define IDC_PROMPT_TEXT 101
#define IDC_PROMPT_ENTRY 102
#define IDC_PROMPT_BROWSE 103
#define IDC_PROMPT_ICON 104
#define IDC_PROMPT_GROUPS 601

/* "DLGPROG": the copy progress window. */
#define IDC_PROGRESS_ACTION 101
#define IDC_PROGRESS_SOURCE 102
#define IDC_PROGRESS_DESTINATION 103
#define IDC_PROGRESS_GAUGE 104
#define IDC_PROGRESS_STATUS 105
#define IDC_PROGRESS_ICON 106

/* "DLGMSGDLG": a note of two lines. */
#define IDC_NOTE_FIRST 101
#define IDC_NOTE_SECOND 102

/* "DLGAOW": the version conflict of two files. */
#define IDC_AOW_NEW_NAME 101
#define IDC_AOW_NEW_LANGUAGE 102
#define IDC_AOW_NEW_CODEPAGE 103
#define IDC_AOW_NEW_TYPE 104
#define IDC_AOW_NEW_VERSION 105
#define IDC_AOW_DEST_NAME 107
#define IDC_AOW_DEST_LANGUAGE 108
#define IDC_AOW_DEST_CODEPAGE 109
#define IDC_AOW_DEST_TYPE 110
#define IDC_AOW_DEST_VERSION 111
#define IDC_AOW_HELP 113

/* "DLGGAUGE": the install screen's two decorative gauges. */
#define IDC_GAUGE_FIRST 101
#define IDC_GAUGE_SECOND 102

/* "DLGUNDOMAINSIM", "DLGUNDOMAINADV", "DLGUNDOMAINSLT": the uninstaller. */
#define IDC_UNDO_START 1
#define IDC_UNDO_QUIT 2
#define IDC_UNDO_RECORD_TEXT 101
#define IDC_UNDO_RECORD_LIST 101
#define IDC_UNDO_STATE_PENDING 102
#define IDC_UNDO_STATE_KEPT 103
#define IDC_UNDO_STATE_NOT_UNDOABLE 104
#define IDC_UNDO_STATE_UNDONE 105
#define IDC_UNDO_STATE_UNDO_FAILED 106
#define IDC_UNDO_GAUGE 104
#define IDC_UNDO_DETAIL 107
#define IDC_UNDO_SWITCH 108

/* "DLGUNDOASKQUIT". */
#define IDC_ASKQUIT_INCOMPLETE 1
#define IDC_ASKQUIT_STAY 2
#define IDC_ASKQUIT_COMPLETE 101
#define IDC_ASKQUIT_TEXT 102

#endif
