#include "base/json_object_builder.h"

#include "base/keyed_hash.h"

#include <limits>
#include <stdexcept>

namespace nuv {

std::size_t JsonObjectBuilder::findOrAdd(std::string& key) {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first == key) return i;
        }
        members_.emplace_back(std::move(key), Json());
        if (members_.size() == kIndexFrom) rebuildIndex(64);
        return npos;
    }
    const std::uint64_t hash = keyedHash(key);
    const auto tag = std::uint32_t(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = std::size_t(hash) & mask;
    for (; slots_[at].member != 0; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.tag == tag && members_[slot.member - 1].first == key) return slot.member - 1;
    }
    // An object of four billion members would take a text of tens of GB.
    if (members_.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("JSON object too large");
    members_.emplace_back(std::move(key), Json());
    slots_[at] = {tag, std::uint32_t(members_.size())};
    if (2 * members_.size() > slots_.size()) rebuildIndex(2 * slots_.size());
    return npos;
}

JsonObjectBuilder::Json JsonObjectBuilder::take() {
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(members_.size());
    for (auto& [key, value] : members_) members.Container::emplace_back(std::move(key), std::move(value));
    members_.clear();
    slots_.clear();
    return object;
}

// A power of two at least twice the members, so that a look ends after a few
// steps.
void JsonObjectBuilder::rebuildIndex(std::size_t size) {
    slots_.assign(size, Slot{});
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const std::uint64_t hash = keyedHash(members_[i].first);
        std::size_t at = std::size_t(hash) & (size - 1);
        while (slots_[at].member != 0) at = (at + 1) & (size - 1);
        slots_[at] = {std::uint32_t(hash >> 32), std::uint32_t(i + 1)};
    }
}

}  // namespace nuv
