#pragma once
// Session call evidence waiting for its transaction's chain outcome, by
// journal record id, in insertion order (the order the checkpoint stores).
// Putting an id that is already there replaces its evidence in place.

#include "workspace/checkpoint.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::workspace {

class Phase6bPendingCalls {
public:
    using Entry = std::pair<std::string, Phase6bPendingCallEvidence>;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }

    const Phase6bPendingCallEvidence* find(std::string_view recordId) const {
        const auto at = position(recordId);
        return at == entries_.end() ? nullptr : &at->second;
    }
    bool contains(std::string_view recordId) const { return find(recordId) != nullptr; }

    void put(std::string recordId, Phase6bPendingCallEvidence evidence) {
        const auto at = position(recordId);
        if (at != entries_.end()) {
            entries_[std::size_t(at - entries_.begin())].second = std::move(evidence);
        } else {
            entries_.emplace_back(std::move(recordId), std::move(evidence));
        }
    }
    bool erase(std::string_view recordId) {
        const auto at = position(recordId);
        if (at == entries_.end()) return false;
        entries_.erase(at);
        return true;
    }
    void clear() { entries_.clear(); }

    // The evidence alone, in order.
    std::vector<Phase6bPendingCallEvidence> values() const {
        std::vector<Phase6bPendingCallEvidence> out;
        out.reserve(entries_.size());
        for (const auto& [id, evidence] : entries_) out.push_back(evidence);
        return out;
    }

private:
    std::vector<Entry>::const_iterator position(std::string_view recordId) const {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == recordId; });
    }
    std::vector<Entry> entries_;
};

}  // namespace nuv::workspace
