// The summary lines and the technical report of the details pages.
#include "snacwire/DetailsText.h"

#include <cstdio>

#include "core/CLocalizationManager.h"
#include "snacwire/CDataList.h"
#include "snacwire/Capabilities.h"
#include "snacwire/ClientIdentification.h"
#include "snacwire/ICQContactList.h"

// Host named in the technical report when the distribution text is "1," or "3,".
const char16_t kPartnerServerHost[] = u"login.icq.com";

namespace {

CString Text(int id) { return CLocalizationManager::GetString(id); }

CString Number(unsigned long value) {
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%lu", value);
    // The decimal digits are ASCII, so code page 1252 converts them unchanged.
    return CString(digits, length, 1252);
}

CString TwoDigits(unsigned value) {
    char digits[8];
    // Pads to at least two digits: 7 gives "07", while 123 stays "123".
    int length = std::snprintf(digits, sizeof digits, "%02u", value);
    return CString(digits, length, 1252);
}

const CString kLineEnd(u"\r\n");
const CString kSeparator(u"___________________");

CString ConnectionTypeWord(BYTE type) {
    switch (type) {
    case 0: return CString(u"Auth.required");
    case 1: return CString(u"HTTPS");
    case 2: return CString(u"SOCKS");
    case 4: return CString(u"Normal");
    case 6: return CString(u"Web");
    // An unknown type gives an empty word, so the line shows only its label.
    default: return CString();
    }
}

// The first two bytes of the short-form capabilities widened to 16 bytes.
bool IsShortForm(const CCapability& capability) {
    return capability.GetIdentifier()[0] == 0x09 && capability.GetIdentifier()[1] == 0x46;
}

}  // namespace

// The number and nick lines are always present; every other line appears only when its fields
// carry something. Empty or zero fields produce no line.
std::vector<SummaryLine> SummaryLines(const CString& id, const CFullUserInfo& info) {
    std::vector<SummaryLine> lines;
    lines.push_back({IDS_SUMMARY_UIN, id});
    lines.push_back({IDS_SUMMARY_NICK, info.nick});
    if (info.firstName.GetLength() || info.lastName.GetLength())
        lines.push_back({IDS_SUMMARY_NAME, info.firstName + CString(u" ") + info.lastName});
    CString country = DataList(DataListKind::Countries).Lookup(info.homeCountry);
    // A country whose lookup is empty or "Unknown" is not enough on its own for an address line.
    if (info.homeStreet.GetLength() || info.homeCity.GetLength() ||
        (country.GetLength() && country != CString(u"Unknown")))
        lines.push_back({IDS_SUMMARY_ADDRESS,
                         country + CString(u" ") + info.homeCity + CString(u" ") + info.homeStreet});
    if (info.company.GetLength()) lines.push_back({IDS_SUMMARY_COMPANY, info.company});
    if (info.gender != 0)
        lines.push_back({IDS_SUMMARY_GENDER, Text(info.gender == 1 ? IDS_SUMMARY_GENDER_1 : IDS_SUMMARY_GENDER_OTHER)});
    if (info.age != 0) lines.push_back({IDS_SUMMARY_AGE, Number(info.age)});
    // The birthday shows only when day, month and year are all non-zero.
    if (info.birthDay && info.birthMonth && info.birthYear) lines.push_back({IDS_SUMMARY_BIRTHDAY, BirthdayText(info)});
    if (info.notes.GetLength()) lines.push_back({IDS_SUMMARY_NOTES, info.notes});
    return lines;
}

CString BirthdayText(const CFullUserInfo& info) {
    // Day and month are padded: day 5, month 3, year 1980 gives "05/03/1980".
    return TwoDigits(info.birthDay) + CString(u"/") + TwoDigits(info.birthMonth) + CString(u"/") +
           Number(info.birthYear);
}

// Returns 0 for a status not listed, which TechnicalText treats as no status line.
int StatusLabel(WORD status) {
    switch (status) {
    case 0x0000: return IDS_STATUS_ONLINE;
    case 0x0100: return IDS_STATUS_AWAY;
    case 0x0001: return IDS_STATUS_INVISIBLE;
    case 0x0030: return IDS_STATUS_EVIL;
    case 0x0040: return IDS_STATUS_DEPRESSION;
    case 0x0050: return IDS_STATUS_AT_HOME;
    case 0x0060: return IDS_STATUS_AT_WORK;
    case 0x0120: return IDS_STATUS_LUNCH;
    case 0x0200: return IDS_STATUS_DND;
    case 0x0400: return IDS_STATUS_NA;
    case 0x1000: return IDS_STATUS_OCCUPIED;
    case 0x2000: return IDS_STATUS_FREE_FOR_CHAT;
    default: return 0;
    }
}

CString TechnicalText(const CICQCLItem& item) {
    CString text;
    // Each line ends with CR LF, as in kLineEnd.
    auto line = [&text](const CString& content) {
        text += content;
        text += kLineEnd;
    };
    if (!item.online) {
        line(Text(IDS_STATUS_OFFLINE));
    } else if (int label = StatusLabel(static_cast<WORD>(item.status))) {
        line(Text(label));
    }
    if (item.inIgnoreList) line(Text(IDS_TECH_IN_IGNORE));
    if (item.inInvisibleList) line(Text(IDS_TECH_IN_INVISIBLE));
    if (item.inVisibleList) line(Text(IDS_TECH_IN_VISIBLE));

    if (item.online) {
        DWORD seconds = item.SessionLength();
        // 90061 seconds gives 1 day, 1 hour and 1 minute; leftover seconds are dropped.
        DWORD days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
        CString length = Text(IDS_TECH_ONLINE_FOR);
        if (days) length += Number(days) + Text(IDS_TECH_DAYS);
        // Hours show whenever days do, even as 0, and minutes always show: "1 day 0 hours 5
        // minutes".
        if (hours || days) length += Number(hours) + Text(IDS_TECH_HOURS);
        length += Number(minutes) + Text(IDS_TECH_MINUTES);
        line(length);
        line(Text(IDS_TECH_ONLINE_SINCE) + item.OnlineSince());
        line(kSeparator);
        if (item.ExternalAddress().GetLength()) line(Text(IDS_TECH_EXTERNAL_IP) + item.ExternalAddress());
        if (item.InternalAddress().GetLength()) line(Text(IDS_TECH_INTERNAL_IP) + item.InternalAddress());
        if (item.DirectPort()) line(Text(IDS_TECH_DC_PORT) + Number(item.DirectPort()));
        line(Text(IDS_TECH_DC_TYPE) + ConnectionTypeWord(item.DirectConnectionType()));
        line(Text(IDS_TECH_DC_VERSION) + Number(item.DirectProtocolVersion()));
        CString client = ClientName(item.presenceTlvs);
        if (client.GetLength()) line(Text(IDS_TECH_CLIENT) + client);
        line(kSeparator);
        line(Text(IDS_TECH_WARNING) + Number(item.warningLevel) + CString(u"%"));
        CString userClass = UserClassText(item.UserClass());
        if (userClass.GetLength()) line(Text(IDS_TECH_USER_CLASS) + userClass);
        line(kSeparator);
        CString full, shortForms;
        for (const CCapability& capability : ContactCapabilities(item.presenceTlvs)) {
            // Unknown capabilities have empty names and are left out. The rest are split into
            // whole identifiers and short forms, and each group is printed under its own heading,
            // whole ones first.
            if (capability.GetName().GetLength() == 0) continue;
            CString entry = CString(u"[ ") + capability.GetName() + CString(u" ]") + kLineEnd;
            (IsShortForm(capability) ? shortForms : full) += entry;
        }
        if (full.GetLength()) {
            line(Text(IDS_TECH_CAPABILITIES));
            text += full;
        }
        if (shortForms.GetLength()) {
            line(Text(IDS_TECH_SHORT_CAPABILITIES));
            text += shortForms;
        }
    }

    const CString& distribution = item.fullInfo.distributionText;
    if (distribution.GetLength()) {
        line(kSeparator);
        line(Text(IDS_TECH_DISTRIBUTION));
        line(CString(u"[ Basic Distribution ID : ") + distribution + CString(u" ]"));
        // Only the exact texts "1," and "3," add the host line; any other distribution shows just
        // its ID line.
        if (distribution == CString(u"1,") || distribution == CString(u"3,"))
            line(CString(distribution == CString(u"1,") ? u"[ 1 - Russia - " : u"[ 3 - Russia - ") +
                 CString(kPartnerServerHost) + CString(u" ]"));
    }
    return text;
}
