// The ICQ engine's contact-list objects: groups and contacts of the
// server-stored list, the privacy records, and the list that holds them.
// The engine creates and deletes every object; the program borrows them.
#pragma once

#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CTLV.h"
#include "imbridge/CContactList.h"
#include "snacwire/CFullUserInfo.h"

class CSnacwire;

// A contact, the user's own item, or one privacy record.
class CICQCLItem : public CCLItem {
public:
    CICQCLItem(CSnacwire* owner, const CString& id, const DWORD& itemId, const CTLVCol& ssiTlvs, int inServerList);
    CICQCLItem(const CICQCLItem&) = default;
    CICQCLItem& operator=(const CICQCLItem&) = default;
    ~CICQCLItem() override;

    void Draw(CDrawInfo& info) override;
    CMenuInfo GetMenu() const override;
    int IsOnline() override { return online; }
    CProtocol* GetProtocol() override;
    CString GetID() override { return id; }
    // The name the user gave the contact (TLV 0x0131), else the nickname of
    // its details, else its identifier.
    CString GetName() override;
    void SendText(CString text) override;
    int IsLess(CCLItem* other) override;

    bool AwaitsAuthorization() const { return ssiTlvs.GetTLV(0x0066) != nullptr; }

    // What the last presence notice said; 0 or empty when its TLV is absent.
    WORD UserClass() const;
    CString OnlineSince() const;       // as CTime::GetDateString writes it
    DWORD SessionLength() const;
    CString ExternalAddress() const;   // dotted, most significant byte first
    CString InternalAddress() const;
    DWORD DirectPort() const;
    BYTE DirectConnectionType() const;
    WORD DirectProtocolVersion() const;
    DWORD InfoStamp() const;
    DWORD ExtendedInfoStamp() const;
    DWORD ExtendedStatusStamp() const;

    CSnacwire* owner;
    CString id;
    DWORD itemId;
    int online = 0;
    int inServerList;
    DWORD status = 0;
    CTLVCol ssiTlvs;
    int inVisibleList = 0;
    int inInvisibleList = 0;
    int inIgnoreList = 0;
    CTLVCol presenceTlvs;
    // The server-kept details; changed under the contact list's lock.
    CFullUserInfo fullInfo;
    WORD warningLevel = 0;
    // Kept for a details page only: never announced to the program, never
    // given a message, and freed by the page rather than dropped.
    bool detailOnly = false;
    // For temporary contacts: when a message last came from them (the
    // engine's running count of messages), and whether the user wrote to
    // them; what decides which stranger goes when there are too many.
    unsigned long long lastHeard = 0;
    bool userWrote = false;
};

// A group of the server-stored list (never the root group, id 0).
class CICQCLGroup : public CCLGroup {
public:
    CICQCLGroup(CSnacwire* owner, const CString& name, WORD groupId, const CTLVCol& ssiTlvs);
    ~CICQCLGroup() override;

    void Draw(CDrawInfo& info) override;
    CMenuInfo GetMenu() const override;
    // " Friends - 2/5  ": name, members online and in all.
    CString Caption() const;
    void SetName(const CString& name) { m_name = name; }

    CSnacwire* owner;
    DWORD groupId;
    CTLVCol ssiTlvs;
};

class CICQContactList : public CContactList {
public:
    CICQContactList() = default;
    CICQContactList(const CICQContactList&) = delete;
    CICQContactList& operator=(const CICQContactList&) = delete;
    ~CICQContactList();

    // The first group member, then the first temporary item, with this
    // identifier (compared normalised); through the index, so the cost does
    // not grow with the list. A detail-only item is found only when
    // `detailOnly` allows it and nothing else carries the identifier.
    CICQCLItem* FindItem(const CString& id, bool detailOnly = true) const;
    // Every item carrying the identifier, in the order FindItem prefers.
    std::vector<CICQCLItem*> FindAll(const CString& id) const;
    // Whether `item` is a member of some group (through the index).
    bool IsGroupMember(CICQCLItem* item) const;

    // The changes to the groups' members and the temporary items, each
    // keeping the index: every change goes through these (or is followed
    // by Reindex), under the list's lock.
    void AddToGroup(CICQCLGroup* group, CICQCLItem* item);
    void RemoveFromGroup(CICQCLGroup* group, CICQCLItem* item);
    // Takes every member out of `group` and returns them.
    std::vector<CICQCLItem*> TakeMembers(CICQCLGroup* group);
    void AddTemporary(CICQCLItem* item);
    // False when `item` is not a temporary item.
    bool RemoveTemporary(CICQCLItem* item);
    void SetIdentifier(CICQCLItem* item, const CString& id);
    // Builds the index anew from the groups and temporary items, after a
    // change made to them wholesale.
    void Reindex();
    // Whether the index names exactly the items the lists hold (a check for
    // the tests).
    bool IndexMatchesLists() const;
    CICQCLItem* FindInVisibleList(CString id) const;
    CICQCLItem* FindInInvisibleList(CString id) const;
    CICQCLItem* FindInIgnoreList(CString id) const;
    // Whether a group or record already carries `id` (one number space).
    bool IsIdUsed(WORD id) const;
    // The first unused id from 1 on.
    WORD GetFreeId() const;
    // Deletes every group, contact and record of the server list.
    void DeleteServerList();
    // Visits every contact of every group (not the temporary items).
    template <class Visit>
    void ForEachContact(Visit visit) const {
        for (CCLGroup* group : *this)
            for (CCLItem* item : *group) visit(static_cast<CICQCLItem*>(item));
    }

    std::list<CICQCLItem*> visibleList;
    std::list<CICQCLItem*> invisibleList;
    std::list<CICQCLItem*> ignoreList;
    std::list<CICQCLItem*> otherItems;
    CICQCLItem* privacyItem = nullptr;

private:
    struct IdHash {
        size_t operator()(const CString& id) const {
            const WCHAR* text = id;
            return std::hash<std::u16string_view>()(std::u16string_view(text, static_cast<size_t>(id.GetLength())));
        }
    };
    struct Entry {
        CICQCLItem* item;
        bool member;  // of a group, else temporary
    };
    using Index = std::unordered_map<CString, std::vector<Entry>, IdHash>;
    static void Insert(Index& index, CICQCLItem* item, bool member);
    void Erase(CICQCLItem* item, bool member);
    Index BuildIndex() const;

    Index m_index;
};
