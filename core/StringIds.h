// Numbers of the texts in the language libraries (Li/<Language>/).
// Every user-visible text is looked up through one of these names; the
// language tests check that each library defines every one of them.
#pragma once

enum StringId : int {
    // List menu (the window title and class "Zavo" are the program's own
    // resource strings 1 and 2, not language strings)
    IDS_LISTMENU_SELECT = 1,                    // soft key: open or choose the selected entry
    IDS_LISTMENU_BACK = 2,                      // soft key: back one level
    // Main menu
    IDS_MAINMENU_KEY = 10100,                   // caption of the main-menu soft key
    IDS_MAINMENU_SHOW_GROUPS = 10101,           // item: show groups (check mark)
    IDS_MAINMENU_HIDE_OFFLINE = 10102,          // item: hide offline contacts (check mark)
    IDS_MAINMENU_EXIT = 10103,                  // item: exit
    IDS_MAINMENU_CHATS = 10104,                 // submenu of the contacts with an open conversation
    IDS_MAINMENU_PREFERENCES = 10105,           // item: preferences
    IDS_MAINMENU_ABOUT = 10106,                 // item: about box
    // Chat window
    IDS_CHAT_TITLE = 10300,                     // dialog title
    IDS_CHAT_SEND = 10301,                      // soft key: send the message
    IDS_CHAT_MENU = 10302,                      // soft key: chat menu popup
    IDS_CHAT_SMILEY = 10303,                    // menu item: open the smiley picker
    IDS_CHAT_RESERVED = 10304,                  // reserved menu item (not shown)
    IDS_CHAT_BACK = 10305,                      // menu item: leave the chat window
    IDS_CHAT_CLOSE = 10306,                     // menu item: close this conversation
    IDS_CHAT_HISTORY = 10307,                   // menu item: this contact's history
    IDS_CHAT_NOT_SIGNED_IN = 10308,             // box: a message typed while offline was not sent
    IDS_CHAT_NOT_QUEUED = 10309,                // box: the connection took no more text
    IDS_CHAT_TOO_LONG = 10310,                  // box: the editor holds the longest message
    // Smiley picker
    IDS_PICKER_TITLE = 10400,                   // dialog title in picker mode
    IDS_PICKER_SELECT = 10401,                  // soft key: insert the chosen smiley
    IDS_PICKER_BACK = 10402,                    // soft key: back to the chat
    // Back key
    IDS_BACK_KEY = 10501,                       // soft key of the About box and the history viewer
    // Contact list headers (followed by the count and two blanks)
    IDS_CL_HEADER_ONLINE = 10601,               // section header: online contacts
    IDS_CL_HEADER_OFFLINE = 10602,              // section header: offline contacts
    IDS_CL_HEADER_NOT_IN_LIST = 10603,          // section header: contacts not on the list
    // Preferences menu
    IDS_PREFS_SMILEYS = 10701,                  // entry: smiley page
    IDS_PREFS_HISTORY = 10702,                  // entry: history page
    IDS_PREFS_SOUND = 10703,                    // entry: sound page
    IDS_PREFS_LANGUAGE = 10704,                 // entry: language page
    IDS_PREFS_CL_FONT = 10705,                  // entry: contact list font page
    IDS_PREFS_CHAT = 10706,                     // submenu: chat options
    IDS_PREFS_CHAT_FONT = 10707,                // chat submenu entry: chat font page
    IDS_PREFS_SEND_KEYS = 10708,                // chat submenu entry: send keys page
    // Sign-in error
    IDS_LOGIN_FAILED_TEXT = 10801,              // message text
    IDS_LOGIN_FAILED_CAPTION = 10802,           // message caption
    // Exit question
    IDS_EXIT_TEXT = 10901,                      // question text
    IDS_EXIT_CAPTION = 10902,                   // question caption
    // Update message
    IDS_UPDATE_TEXT = 11101,                    // message text
    IDS_UPDATE_CAPTION = 11102,                 // message caption
    // Preference page: smileys
    IDS_PAGE_SMILEYS_TITLE = 11200,             // page title
    IDS_PAGE_SMILEYS_ANIMATED = 11201,          // radio button: animated pictures
    IDS_PAGE_SMILEYS_STILL = 11202,             // radio button: still pictures
    IDS_PAGE_SMILEYS_TEXT = 11203,              // radio button: text only
    IDS_PAGE_SMILEYS_NOTE = 11204,              // note under the buttons
    // Preference page: history
    IDS_PAGE_HISTORY_TITLE = 11300,             // page title
    IDS_PAGE_HISTORY_SAVE = 11301,              // check box: save message history
    IDS_PAGE_HISTORY_SAVE_UNLISTED = 11302,     // check box: also for users not in the contact list
    // Preference page: sound
    IDS_PAGE_SOUND_TITLE = 11400,               // page title
    IDS_PAGE_SOUND_PLAY = 11401,                // check box: sound on an incoming message
    // Preference page: language
    IDS_PAGE_LANGUAGE_TITLE = 11500,            // page title
    IDS_PAGE_LANGUAGE_NOTE = 11503,             // note above the language list
    // Preference page: send keys
    IDS_PAGE_SENDKEYS_TITLE = 11600,            // page title
    IDS_PAGE_SENDKEYS_ENTER = 11601,            // check box: Enter sends
    IDS_PAGE_SENDKEYS_DOUBLE = 11602,           // check box: double Enter sends
    // Preference pages: soft keys
    IDS_PAGE_OK = 11701,                        // soft key: store and close
    IDS_PAGE_CANCEL = 11702,                    // soft key: close without storing
    // Status menu
    IDS_STATUS_MENU = 20100,                    // submenu caption
    IDS_STATUS_ONLINE = 20101,                  // online
    IDS_STATUS_FREE_FOR_CHAT = 20102,           // free for chat
    IDS_STATUS_EVIL = 20103,                    // additional status 0x3000 (wire)
    IDS_STATUS_DEPRESSION = 20104,              // additional status 0x4000 (wire)
    IDS_STATUS_AT_HOME = 20105,                 // additional status 0x5000 (wire)
    IDS_STATUS_AT_WORK = 20106,                 // additional status 0x6000 (wire)
    IDS_STATUS_LUNCH = 20107,                   // additional status 0x2001 (wire)
    IDS_STATUS_AWAY = 20108,                    // away
    IDS_STATUS_NA = 20109,                      // not available
    IDS_STATUS_OCCUPIED = 20110,                // occupied
    IDS_STATUS_DND = 20111,                     // do not disturb
    IDS_STATUS_INVISIBLE = 20112,               // invisible, seen by the visible list
    IDS_STATUS_INVISIBLE_ALL = 20113,           // invisible to everybody
    IDS_STATUS_OFFLINE = 20114,                 // offline (sign off)
    // Visibility menu
    IDS_VISIBILITY_MENU = 20200,                // submenu caption
    IDS_VISIBILITY_ALL = 20201,                 // visible to everybody
    IDS_VISIBILITY_VISIBLE_LIST = 20202,        // visible only to the visible list
    IDS_VISIBILITY_NOT_INVISIBLE_LIST = 20203,  // visible to all but the invisible list
    IDS_VISIBILITY_CONTACT_LIST = 20204,        // visible only to the contact list
    IDS_VISIBILITY_NOBODY = 20205,              // invisible to everybody
    // Protocol main menu
    IDS_MENU_PRIVACY_LISTS = 20301,             // privacy lists
    IDS_MENU_MY_DETAILS = 20302,                // own details
    IDS_MENU_ADD_CONTACT = 20303,               // add a contact
    IDS_MENU_ADD_GROUP = 20304,                 // add a group
    IDS_MENU_SEARCH = 20305,                    // search the directory
    IDS_MENU_XSTATUS = 20306,                   // extended status menu
    IDS_MENU_SETTINGS = 20307,                  // protocol settings
    // Contact menu
    IDS_CONTACT_MENU = 20400,                   // soft-key caption of the contact menu
    IDS_CONTACT_CHAT = 20401,                   // open the chat
    IDS_CONTACT_RENAME = 20402,                 // rename the contact
    IDS_CONTACT_ADD_TO_LIST = 20403,            // add a temporary contact to the list
    IDS_CONTACT_ASK_AUTH = 20404,               // ask for authorization
    IDS_CONTACT_DETAILS = 20405,                // show the contact's details
    IDS_CONTACT_VISIBLE_REMOVE = 20406,         // remove from the visible list
    IDS_CONTACT_VISIBLE_ADD = 20407,            // add to the visible list
    IDS_CONTACT_INVISIBLE_REMOVE = 20408,       // remove from the invisible list
    IDS_CONTACT_INVISIBLE_ADD = 20409,          // add to the invisible list
    IDS_CONTACT_IGNORE_REMOVE = 20410,          // remove from the ignore list
    IDS_CONTACT_IGNORE_ADD = 20411,             // add to the ignore list
    IDS_CONTACT_DELETE = 20412,                 // delete the contact
    IDS_CONTACT_HISTORY = 20413,                // open the contact's history
    // Privacy lists
    IDS_PRIVACY_VISIBLE = 20501,                // entry: visible list
    IDS_PRIVACY_INVISIBLE = 20502,              // entry: invisible list
    IDS_PRIVACY_IGNORE = 20503,                 // entry: ignore list
    IDS_PRIVACY_COL_ID = 20504,                 // column: identifier
    IDS_PRIVACY_COL_NAME = 20505,               // column: name
    IDS_PRIVACY_DELETE_Q1 = 20506,              // question part before the name
    IDS_PRIVACY_DELETE_Q2 = 20507,              // question part between the name and the list name
    IDS_PRIVACY_DELETE_VISIBLE = 20508,         // list name in the question (then "?")
    IDS_PRIVACY_DELETE_INVISIBLE = 20509,       // list name in the question (then "?")
    IDS_PRIVACY_DELETE_IGNORE = 20510,          // list name in the question (then "?")
    IDS_PRIVACY_DELETE_CAPTION = 20511,         // caption of the question
    // User details menu
    IDS_DETAILS_SUMMARY = 20601,                // entry: summary page
    IDS_DETAILS_GENERAL = 20602,                // entry: number, names, email
    IDS_DETAILS_HOME = 20603,                   // entry: home address
    IDS_DETAILS_WORK = 20604,                   // entry: work
    IDS_DETAILS_PERSONAL = 20605,               // entry: personal data
    IDS_DETAILS_INTERESTS = 20606,              // entry: interests
    IDS_DETAILS_BACKGROUND = 20607,             // entry: background and affiliations
    IDS_DETAILS_NOTES = 20608,                  // entry: notes
    IDS_DETAILS_TECHNICAL = 20609,              // entry: technical information
    // User details summary (each label is followed by its value)
    IDS_SUMMARY_UIN = 20701,                    // label: ICQ number
    IDS_SUMMARY_NICK = 20702,                   // label: nickname
    IDS_SUMMARY_NAME = 20703,                   // label: first and last name
    IDS_SUMMARY_ADDRESS = 20704,                // label: country, city, street
    IDS_SUMMARY_COMPANY = 20705,                // label: company
    IDS_SUMMARY_GENDER = 20706,                 // label: gender
    IDS_SUMMARY_GENDER_1 = 20707,               // value: gender code 1
    IDS_SUMMARY_GENDER_OTHER = 20708,           // value: any other gender code
    IDS_SUMMARY_AGE = 20709,                    // label: age
    IDS_SUMMARY_BIRTHDAY = 20710,               // label: birthday (dd/mm/yyyy)
    IDS_SUMMARY_NOTES = 20711,                  // label: notes
    // Technical information page (labels are followed by their values)
    IDS_TECH_CAPTION = 21500,                   // page caption
    IDS_TECH_LABEL = 21501,                     // label above the text
    IDS_TECH_IN_IGNORE = 21502,                 // line: in the ignore list
    IDS_TECH_IN_INVISIBLE = 21503,              // line: in the invisible list
    IDS_TECH_IN_VISIBLE = 21504,                // line: in the visible list
    IDS_TECH_DAYS = 21505,                      // unit after the number of days
    IDS_TECH_HOURS = 21506,                     // unit after the number of hours
    IDS_TECH_MINUTES = 21507,                   // unit after the number of minutes
    IDS_TECH_ONLINE_FOR = 21508,                // label: session length
    IDS_TECH_ONLINE_SINCE = 21509,              // label: online-since date
    IDS_TECH_EXTERNAL_IP = 21510,               // label: external address
    IDS_TECH_INTERNAL_IP = 21511,               // label: internal address
    IDS_TECH_DC_PORT = 21512,                   // label: direct-connection port
    IDS_TECH_DC_TYPE = 21513,                   // label: direct-connection type
    IDS_TECH_DC_VERSION = 21514,                // label: direct-connection protocol version
    IDS_TECH_CLIENT = 21515,                    // label: client program name
    IDS_TECH_WARNING = 21516,                   // label: warning level (then the number and "%")
    IDS_TECH_USER_CLASS = 21517,                // label: user class
    IDS_TECH_CAPABILITIES = 21518,              // line before the capability list
    IDS_TECH_SHORT_CAPABILITIES = 21519,        // line before the short capability list
    IDS_TECH_DISTRIBUTION = 21520,              // line before the distribution details
    // Add-contact dialog
    IDS_ADDCONTACT_TITLE = 21600,               // dialog title (add and rename)
    IDS_ADDCONTACT_GROUP = 21601,               // label: group
    IDS_ADDCONTACT_UIN = 21602,                 // label: ICQ number
    IDS_ADDCONTACT_NICK = 21603,                // label: nick
    IDS_ADDCONTACT_NO_UIN_TEXT = 21604,         // message text: number missing
    IDS_ADDCONTACT_NO_UIN_CAPTION = 21605,      // message caption: number missing
    // Add-group dialog
    IDS_ADDGROUP_TITLE = 21700,                 // dialog title (add and rename)
    IDS_ADDGROUP_NAME = 21701,                  // label: group name
    IDS_ADDGROUP_NO_NAME_TEXT = 21702,          // message text: name missing
    IDS_ADDGROUP_NO_NAME_CAPTION = 21703,       // message caption: name missing
    // Search menu
    IDS_SEARCH_BY_UIN = 21801,                  // entry: by ICQ number
    IDS_SEARCH_BY_EMAIL = 21802,                // entry: by email
    IDS_SEARCH_WHITE_PAGES = 21803,             // entry: white pages form
    // Delete-group question
    IDS_DELETE_GROUP_CAPTION = 21900,           // question caption
    IDS_DELETE_GROUP_TEXT = 21901,              // question text
    // Search results
    IDS_RESULT_COL_STATUS = 22200,              // column 1: status
    IDS_RESULT_COL_UIN = 22201,                 // column 2: ICQ number
    IDS_RESULT_COL_NICK = 22202,                // column 3: nick
    IDS_RESULT_COL_FIRST = 22203,               // column 4: first name
    IDS_RESULT_COL_LAST = 22204,                // column 5: last name
    IDS_RESULT_COL_EMAIL = 22205,               // column 6: email
    IDS_RESULT_COL_GENDER = 22206,              // column 7: gender
    IDS_RESULT_COL_AGE = 22207,                 // column 8: age
    // X-status menu and dialogs
    IDS_XSTATUS_PICTURE = 22301,                // entry: choose the picture
    IDS_XSTATUS_TEXT = 22302,                   // entry: edit title and description
    IDS_XSTATUS_NO_PICTURE_CAPTION = 22303,     // message caption: no picture chosen
    IDS_XSTATUS_NO_PICTURE_TEXT = 22304,        // message text: no picture chosen
    IDS_XSTATUS_PICTURE_TITLE = 22305,          // picture chooser caption
    IDS_XSTATUS_TEXT_TITLE = 22306,             // text editor caption
    IDS_XSTATUS_TITLE_LABEL = 22307,            // label: title
    IDS_XSTATUS_DESC_LABEL = 22308,             // label: description
    // Protocol settings menu
    IDS_SETTINGS_PRIVACY = 22401,               // submenu: privacy
    IDS_SETTINGS_OPTIONS = 22402,               // privacy submenu entry: options dialog
    IDS_SETTINGS_MORE = 22403,                  // privacy submenu entry with no action yet
    IDS_SETTINGS_ACCOUNT = 22404,               // entry: account dialog
    IDS_SETTINGS_CONNECTION = 22405,            // entry: connection dialog
    // Privacy options dialog
    IDS_OPTIONS_TITLE = 22500,                  // dialog caption
    IDS_OPTIONS_AUTH_REQUIRED = 22501,          // check box: others must ask before adding the user
    IDS_OPTIONS_WEB_AWARE = 22502,              // check box: show the state on the web and in searches
    // Account dialog
    IDS_ACCOUNT_TITLE = 22600,                  // dialog caption
    IDS_ACCOUNT_UIN = 22601,                    // label: ICQ number
    IDS_ACCOUNT_PASSWORD = 22602,               // label: password
    // Connection dialog
    IDS_CONNECTION_TITLE = 22700,               // dialog caption
    IDS_CONNECTION_SERVER = 22701,              // label: login server host
    IDS_CONNECTION_PORT = 22702,                // label: login server port
    IDS_CONNECTION_PROXY_TYPE = 22703,          // label: proxy type
    IDS_CONNECTION_PROXY_HOST = 22704,          // label: proxy host
    IDS_CONNECTION_PROXY_PORT = 22705,          // label: proxy port
    IDS_CONNECTION_BAD_PORT_TEXT = 22706,       // text: the server port is not 1-65535
    IDS_CONNECTION_BAD_PROXY_TEXT = 22707,      // text: a chosen proxy lacks its host or a valid port
    IDS_CONNECTION_CHECK_CAPTION = 22708,       // caption of both
    // Delete-contact question
    IDS_DELETE_CONTACT_CAPTION = 22800,         // question caption
    IDS_DELETE_CONTACT_TEXT = 22801,            // question text
    // Sign-in: missing account data
    IDS_NO_ACCOUNT_CAPTION = 23000,             // message caption
    IDS_NO_ACCOUNT_TEXT = 23001,                // message text
    // Server list errors
    IDS_SSI_EXISTS_CAPTION = 23100,             // caption: item already exists
    IDS_SSI_EXISTS_TEXT = 23101,                // text: item already exists
    IDS_SSI_INVALID_CAPTION = 23200,            // caption: invalid item
    IDS_SSI_INVALID_TEXT = 23201,               // text: invalid item
    IDS_SSI_AUTH_CAPTION = 23300,               // caption: authorization required
    IDS_SSI_AUTH_TEXT = 23301,                  // text: authorization required
    // Authorization request
    IDS_AUTHREQ_TITLE = 23400,                  // dialog title
    IDS_AUTHREQ_FROM = 23401,                   // text before ": " and the requester's number
    IDS_AUTHREQ_ADD = 23402,                    // check box: add the requester to the list
    // X-status default titles
    IDS_XSTATUS_1 = 23501,                      // picture 1
    IDS_XSTATUS_2 = 23502,                      // picture 2
    IDS_XSTATUS_3 = 23503,                      // picture 3
    IDS_XSTATUS_4 = 23504,                      // picture 4
    IDS_XSTATUS_5 = 23505,                      // picture 5
    IDS_XSTATUS_6 = 23506,                      // picture 6
    IDS_XSTATUS_7 = 23507,                      // picture 7
    IDS_XSTATUS_8 = 23508,                      // picture 8
    IDS_XSTATUS_9 = 23509,                      // picture 9
    IDS_XSTATUS_10 = 23510,                     // picture 10
    IDS_XSTATUS_11 = 23511,                     // picture 11
    IDS_XSTATUS_12 = 23512,                     // picture 12
    IDS_XSTATUS_13 = 23513,                     // picture 13
    IDS_XSTATUS_14 = 23514,                     // picture 14
    IDS_XSTATUS_15 = 23515,                     // picture 15
    IDS_XSTATUS_16 = 23516,                     // picture 16
    IDS_XSTATUS_17 = 23517,                     // picture 17
    IDS_XSTATUS_18 = 23518,                     // picture 18
    IDS_XSTATUS_19 = 23519,                     // picture 19
    IDS_XSTATUS_20 = 23520,                     // picture 20
    IDS_XSTATUS_21 = 23521,                     // picture 21
    IDS_XSTATUS_22 = 23522,                     // picture 22
    IDS_XSTATUS_23 = 23523,                     // picture 23
    IDS_XSTATUS_24 = 23524,                     // picture 24
    // Group menu
    IDS_GROUP_MENU = 23600,                     // soft-key caption of the group menu
    IDS_GROUP_ADD = 23601,                      // add a group
    IDS_GROUP_RENAME = 23602,                   // rename this group
    IDS_GROUP_DELETE = 23603,                   // delete this group
    // Sign-in refused by the server
    IDS_AUTH_FAILED_CAPTION = 23700,            // caption of the sign-in refusal message
    // Server notices
    IDS_SERVER_PAUSE_TEXT = 23800,              // text: the server pauses the session
    IDS_SERVER_PAUSE_CAPTION = 23801,           // caption: the server pauses the session
    IDS_OTHER_LOGIN_TEXT = 23900,               // text: the number signed in elsewhere
    IDS_OTHER_LOGIN_CAPTION = 23901,            // caption: the number signed in elsewhere
    IDS_DISCONNECTED_TEXT = 24000,              // text: the server dropped the session
    IDS_DISCONNECTED_CAPTION = 24001,           // caption: the server dropped the session
    // Soft keys of the engine's dialogs
    IDS_KEY_LIST_ADD = 24101,                   // privacy list page: add
    IDS_KEY_LIST_DELETE = 24102,                // privacy list page: delete
    IDS_KEY_OK = 24201,                         // dialogs: accept
    IDS_KEY_BACK = 24202,                       // dialogs: back
    IDS_KEY_TECH_BACK = 24301,                  // technical page: back
    IDS_KEY_PICTURE_SELECT = 24401,             // picture chooser: select
    IDS_KEY_PICTURE_BACK = 24402,               // picture chooser: back
    IDS_KEY_RESULT_DETAILS = 24603,             // search results menu: user details
    IDS_KEY_RESULT_ADD = 24604,                 // search results menu: add to contact list
    // User details and search
    IDS_DETAILS_NOT_SAVED_TEXT = 24700,         // text: own details not saved (offline or refused)
    IDS_DETAILS_NOT_SAVED_CAPTION = 24701,      // caption: own details not saved
    IDS_SEARCH_BAD_UIN_TEXT = 24702,            // text: the typed ICQ number is not a number
    IDS_SEARCH_BAD_UIN_CAPTION = 24703,         // caption: the typed ICQ number is not a number
    IDS_KEY_SEARCH = 24704,                     // white pages: start the search
    IDS_PASSWORD_UNREADABLE_TEXT = 24705,       // text: the stored password cannot be opened
    IDS_ADDCONTACT_NO_GROUP_TEXT = 24706,       // message text: a contact needs a group, and there is none
};
