// The contact-list model a protocol owns and the program reads: entries
// (contacts and groups) and the whole list. Every list here holds borrowed
// pointers: the protocol creates and deletes the items and groups.
#pragma once

#include <list>
#include <mutex>

#include "core/CString.h"
#include "imbridge/CMenuInfo.h"

class CProtocol;
class CDrawInfo;

// Anything that can stand in the contact list.
class CItemInterface {
public:
    virtual ~CItemInterface() = default;
    // Paints this entry into the row the request describes.
    virtual void Draw(CDrawInfo& info) = 0;
    // The entry's context menu.
    virtual CMenuInfo GetMenu() const = 0;
};

// A contact.
class CCLItem : public CItemInterface {
public:
    virtual int IsOnline() = 0;
    // The protocol that owns the item (null for the program's own items).
    virtual CProtocol* GetProtocol() = 0;
    virtual CString GetID() = 0;
    virtual CString GetName() = 0;
    // Sends a text message to this contact through its protocol.
    virtual void SendText(CString text) = 0;
    // Nonzero when this item sorts before `other`.
    virtual int IsLess(CCLItem* other) = 0;
};

// A named group and its members, in the protocol's order.
class CCLGroup : public CItemInterface, public std::list<CCLItem*> {
public:
    explicit CCLGroup(const CString& name) : m_name(name) {}
    CCLGroup(const CCLGroup&) = default;
    const CString& GetName() const { return m_name; }

protected:
    CString m_name;
};

// The groups in server order, and the items that belong to no group
// (people who wrote without being on the user's list).
//
// The protocol changes the list and its items on its own thread while the
// program reads them on others: both hold the list's lock while they do
// (ContactListGuard). The program must not call into the protocol while it
// holds the lock.
class CContactList : public std::list<CCLGroup*> {
public:
    CContactList() = default;
    // Copies share the items but not the lock.
    CContactList(const CContactList& other) : std::list<CCLGroup*>(other), m_tempItems(other.m_tempItems) {}
    CContactList& operator=(const CContactList& other) {
        std::list<CCLGroup*>::operator=(other);
        m_tempItems = other.m_tempItems;
        return *this;
    }

    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }

    // The first group, in list order, whose members hold exactly `item`;
    // null when none does.
    CCLGroup* GetGroup(CCLItem* item) const;

    std::list<CCLItem*> m_tempItems;

private:
    mutable std::recursive_mutex m_lock;
};

class ContactListGuard {
public:
    explicit ContactListGuard(const CContactList& list) : m_list(list) { m_list.Lock(); }
    ~ContactListGuard() { m_list.Unlock(); }
    ContactListGuard(const ContactListGuard&) = delete;
    ContactListGuard& operator=(const ContactListGuard&) = delete;

private:
    const CContactList& m_list;
};
