// The details the ICQ server keeps about a user: names, home and work
// addresses, personal data, interests, background and notes. A plain value:
// the engine fills it from the details replies under the contact list's
// lock, and every reader outside the engine works on a copy.
#pragma once

#include <vector>

#include "core/CString.h"
#include "platform/Win32.h"

// One category code with its keywords (interests, past background,
// affiliations).
struct CUserCategory {
    WORD category = 0;
    CString keywords;
    bool operator==(const CUserCategory& other) const {
        return category == other.category && keywords == other.keywords;
    }
};

class CFullUserInfo {
public:
    static constexpr int kInterests = 4;
    static constexpr int kPastBackgrounds = 3;
    static constexpr int kAffiliations = 3;
    static constexpr int kLanguages = 3;

    CFullUserInfo() = default;
    CFullUserInfo(const CFullUserInfo&) = default;
    CFullUserInfo& operator=(const CFullUserInfo&) = default;
    virtual ~CFullUserInfo() = default;

    CString nick;
    CString firstName;
    CString lastName;
    CString email;
    CString homeCity;
    CString homeState;
    CString homePhone;
    CString homeFax;
    CString homeStreet;
    CString cellular;
    CString homeZip;
    WORD homeCountry = 0;
    signed char gmtOffset = 0;
    BYTE authorization = 0;  // 0: adding this user needs the user's authorization
    BYTE webAware = 0;
    BYTE directConnection = 0;
    BYTE publishEmail = 0;
    WORD age = 0;
    BYTE gender = 0;
    CString homepage;
    WORD birthYear = 0;
    BYTE birthMonth = 0;
    BYTE birthDay = 0;
    BYTE languages[kLanguages] = {0, 0, 0};
    CString originCity;
    CString originState;
    WORD originCountry = 0;
    BYTE maritalStatus = 0;
    CString distributionText;  // shown on the technical page
    CString extraText;         // kept, never shown
    std::vector<CString> emails;  // further addresses
    BYTE homepageCategoryEnabled = 0;
    WORD homepageCategory = 0;
    CString homepageKeywords;
    CString workCity;
    CString workState;
    CString workPhone;
    CString workFax;
    CString workStreet;
    CString workZip;
    WORD workCountry = 0;
    CString company;
    CString department;
    CString position;
    WORD occupation = 0;
    CString workHomepage;
    CString notes;
    CUserCategory interests[kInterests];
    CUserCategory pastBackgrounds[kPastBackgrounds];
    CUserCategory affiliations[kAffiliations];
};
