// Numbers of the engine's resources (Snacwire.zrc) that the code names.
// Each group of dialogs keeps its numbers in a block of its own.
#pragma once

// ---- List editing, authorization and privacy lists.
// Soft-key bars and their commands.
#define IDR_BAR_OK_BACK 103
#define IDM_BAR_OK 40004
#define IDM_BAR_BACK 40005
#define IDR_BAR_PRIVACY_LIST 105
#define IDM_PRIVACY_LIST_ADD 40006
#define IDM_PRIVACY_LIST_DELETE 40007
// Dialogs and their controls.
#define IDD_ADD_CONTACT 107
#define IDC_ADD_CONTACT_GROUP_LABEL 1201
#define IDC_ADD_CONTACT_GROUPS 1202
#define IDC_ADD_CONTACT_SPIN 1203
#define IDC_ADD_CONTACT_UIN_LABEL 1204
#define IDC_ADD_CONTACT_UIN 1205
#define IDC_ADD_CONTACT_NICK_LABEL 1206
#define IDC_ADD_CONTACT_NICK 1207
#define IDD_ADD_GROUP 108
#define IDC_ADD_GROUP_LABEL 1211
#define IDC_ADD_GROUP_NAME 1212
#define IDD_PRIVACY_ADD 109
#define IDC_PRIVACY_ADD_LABEL 1221
#define IDC_PRIVACY_ADD_ID 1222
#define IDD_AUTHORIZATION_REQUEST 111
#define IDC_AUTHORIZATION_TEXT 1231
#define IDC_AUTHORIZATION_ADD 1232
#define IDD_PRIVACY_LIST 122
#define IDC_PRIVACY_LIST_VIEW 1241
