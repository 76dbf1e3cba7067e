/*
 * Finds the first group of the contact list that holds a given contact item.
 */
#include "imbridge/CContactList.h"

#include <algorithm>

CCLGroup* CContactList::GetGroup(CCLItem* item) const {
    for (CCLGroup* group : *this)
        if (std::find(group->begin(), group->end(), item) != group->end()) return group;
    return nullptr;
}
