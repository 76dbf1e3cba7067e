// The texts the details pages show: the summary's labelled lines and the
// technical page's report on a contact's connection. Built from copies of
// the engine's data, so the pages never read what the loop is filing.
#pragma once

#include <vector>

#include "core/CString.h"
#include "snacwire/CFullUserInfo.h"

class CICQCLItem;

// One summary line: the language string that labels it and its value.
struct SummaryLine {
    int label;
    CString value;
};

// The summary's lines for the person `id`, in order, each only when it has
// something to say.
std::vector<SummaryLine> SummaryLines(const CString& id, const CFullUserInfo& info);

// "05/03/1990": day and month in two digits.
CString BirthdayText(const CFullUserInfo& info);

// The label of a status value as the status menu names it; 0 for a value
// the menu does not offer.
int StatusLabel(WORD status);

// The technical page's text for `item` (a copy taken under the list's
// lock), its lines ending in CR LF.
CString TechnicalText(const CICQCLItem& item);

// The host named in the distribution line of a partner build.
extern const char16_t kPartnerServerHost[];
