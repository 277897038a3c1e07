#include "base/json_object_builder.h"

#include "base/keyed_hash.h"

#include <limits>
#include <stdexcept>

namespace nuv {

std::size_t JsonObjectBuilder::findOrAdd(std::string& key) {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (list()[i].first == key) return i;
        }
        add(key);
        if (members_.size() == kIndexFrom) rebuildIndex(64);
        return npos;
    }
    const std::uint64_t hash = keyedHash(key);
    const auto tag = std::uint32_t(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = std::size_t(hash) & mask;
    for (; slots_[at].member != 0; at = (at + 1) & mask, ++steps_) {
        const Slot& slot = slots_[at];
        if (slot.tag == tag && list()[slot.member - 1].first == key) return slot.member - 1;
    }
    // An object of four billion members would take a text of tens of GB.
    if (members_.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("JSON object too large");
    add(key);
    slots_[at] = {tag, std::uint32_t(members_.size())};
    if (2 * members_.size() > slots_.size()) rebuildIndex(2 * slots_.size());
    return npos;
}

JsonObjectBuilder::Json JsonObjectBuilder::take() {
    Json object(Json::value_t::object);
    object.get_ref<Json::object_t&>().swap(members_);
    slots_.clear();
    return object;
}

// A power of two at least twice the members, so that a look ends after a few
// steps.
void JsonObjectBuilder::rebuildIndex(std::size_t size) {
    slots_.assign(size, Slot{});
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const std::uint64_t hash = keyedHash(list()[i].first);
        std::size_t at = std::size_t(hash) & (size - 1);
        while (slots_[at].member != 0) at = (at + 1) & (size - 1);
        slots_[at] = {std::uint32_t(hash >> 32), std::uint32_t(i + 1)};
    }
}

// The pairs hold const keys, so growing the vector would copy each value with
// its whole subtree: the values move by hand, and only the keys are copied.
void JsonObjectBuilder::add(std::string& key) {
    if (members_.size() == members_.capacity()) {
        Json::object_t grown;
        grown.reserve(members_.empty() ? 4 : 2 * members_.size());
        for (auto& [earlierKey, value] : list()) grown.Container::emplace_back(earlierKey, std::move(value));
        members_.swap(grown);
    }
    members_.Container::emplace_back(std::move(key), Json());
}

}  // namespace nuv
