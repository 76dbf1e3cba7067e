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

// ---------------------------------------------------------------- user details and search
namespace details_ids {
// Dialogs.
constexpr int kSummaryPage = 113;
constexpr int kTechnicalPage = 114;
constexpr int kHomePage = 115;
constexpr int kInterestsPage = 117;
constexpr int kNotesPage = 118;
constexpr int kBackgroundPage = 119;
constexpr int kPersonalPage = 120;
constexpr int kWorkPage = 121;
constexpr int kWhitePagesPage = 123;
constexpr int kEmailSearchPage = 124;
constexpr int kNumberSearchPage = 125;
constexpr int kResultPage = 126;
constexpr int kGeneralPage = 129;
// Soft-key bars (and menu 108, the result page's left key).
constexpr int kTechnicalBar = 102;
constexpr int kResultBar = 108;
constexpr int kResultMenu = 108;
constexpr int kOkBackBar = 150;
constexpr int kSearchBackBar = 151;
// Commands.
constexpr int kCommandBack = 40001;
constexpr int kCommandOk = 40004;
constexpr int kCommandSearch = 40008;
constexpr int kCommandResultMenu = 40010;
constexpr int kCommandResultDetails = 40012;
constexpr int kCommandResultAdd = 40013;
// Controls.
constexpr int kSummaryControl = 1040;
constexpr int kTechnicalLabel = 1047;
constexpr int kTechnicalText = 1048;
constexpr int kTabs = 1190;
constexpr int kSearchText = 1102;  // the number or email typed
constexpr int kResultList = 1101;
// Module strings: tab names.
constexpr int kTabMain = 1100;
constexpr int kTabEmail = 1101;
constexpr int kTabAddress = 1102;
constexpr int kTabPhone = 1103;
constexpr int kTabOrigin = 1104;
constexpr int kTabCompany = 1105;
constexpr int kTabPersonal = 1106;
constexpr int kTabLanguages = 1107;
constexpr int kTabFirstTwo = 1108;
constexpr int kTabLastTwo = 1109;
constexpr int kTabBackground = 1110;
constexpr int kTabAffiliations = 1111;
constexpr int kTabNames = 1112;
constexpr int kTabPerson = 1113;
constexpr int kTabPlace = 1114;
constexpr int kTabWork = 1115;
constexpr int kTabInterests = 1116;
}  // namespace details_ids
