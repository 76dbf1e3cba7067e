/*
 * Runs the add-group dialog through the one-field dialog with this dialog's resource and string
 * ids. `name` is set only when Show returns 1.
 */
#include "snacwire/AddGroupDialog.h"

#include "core/StringIds.h"
#include "snacwire/OneFieldDialog.h"
#include "snacwire/resources/SnacwireIds.h"

int CAddGroupDlg::Show(HWND owner) {
    COneFieldDlg dialog({IDD_ADD_GROUP, IDS_ADDGROUP_TITLE, IDC_ADD_GROUP_LABEL, IDS_ADDGROUP_NAME, IDC_ADD_GROUP_NAME,
                         IDS_ADDGROUP_NO_NAME_TEXT, IDS_ADDGROUP_NO_NAME_CAPTION});
    int result = dialog.Show(owner);
    if (result == 1) name = dialog.text;
    return result;
}
