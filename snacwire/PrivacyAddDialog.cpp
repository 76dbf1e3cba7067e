#include "snacwire/PrivacyAddDialog.h"

#include "core/StringIds.h"
#include "snacwire/OneFieldDialog.h"
#include "snacwire/resources/SnacwireIds.h"

int CPrivacyAddDlg::Show(HWND owner) {
    // An empty entry would list nobody: asked again, as the add-contact
    // dialog does.
    COneFieldDlg dialog({IDD_PRIVACY_ADD, IDS_PRIVACY_COL_ID, IDC_PRIVACY_ADD_LABEL, IDS_ADDCONTACT_UIN,
                         IDC_PRIVACY_ADD_ID, IDS_ADDCONTACT_NO_UIN_TEXT, IDS_ADDCONTACT_NO_UIN_CAPTION});
    int result = dialog.Show(owner);
    if (result == 1) id = dialog.text;
    return result;
}
