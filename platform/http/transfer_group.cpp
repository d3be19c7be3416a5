/*
 * Holds the exchanges joined to a group so cancel can end them all, and keeps a per-thread current
 * group that Scope sets and restores in nested order.
 */
#include "platform/http/transfer_group.h"

#include <algorithm>
#include <utility>

#include "platform/http/client.h"

namespace brisvane::http {

namespace {

thread_local std::shared_ptr<TransferGroup> currentGroup;

}  // namespace

TransferGroup::Scope::Scope(std::shared_ptr<TransferGroup> group)
    : previous_(std::exchange(currentGroup, std::move(group))) {}

TransferGroup::Scope::~Scope() {
    currentGroup = std::move(previous_);
}

std::shared_ptr<TransferGroup> TransferGroup::current() {
    return currentGroup;
}

bool TransferGroup::join(Member member) {
    std::lock_guard lock(mutex_);
    // Once cancelled, the group turns away new members, so an exchange started later is not left
    // in a group that has already been ended.
    if (cancelled_) return false;
    members_.push_back(std::move(member));
    return true;
}

void TransferGroup::leave(uint64_t serial) {
    std::lock_guard lock(mutex_);
    std::erase_if(members_, [serial](const Member& member) { return member.serial == serial; });
}

void TransferGroup::cancel() {
    std::vector<Member> members;
    {
        // Not held while the clients are reached: a client ending an exchange
        // takes its own lock and then this one.
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        members.swap(members_);
    }
    for (const Member& member : members) {
        // A client that no longer exists fails the lock and is skipped.
        if (auto client = member.client.lock()) Client::cancelFromAnyThread(*client, member.serial);
    }
}

}  // namespace brisvane::http
