#pragma once
// A JSON object built member by member in time proportional to its size, for
// objects whose keys come from outside (the JSON reader, the journal's
// redaction of stored arguments).
//
// ordered_json's own object looks a key up by a linear search, so n members
// added through operator[] cost n² comparisons; and its pairs hold const
// keys, so a growing object copies every member with its whole subtree.
// Here the keys are indexed (keyedHash) once there are more than a few, and
// the object's vector grows by hand: the values move and only the keys are
// copied, which costs each key's length about twice over in all.
//
//   JsonObjectBuilder members;
//   for (...) members[std::move(key)] = std::move(value);  // a repeated key keeps its first place
//   Json object = members.take();

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nuv {

class JsonObjectBuilder {
public:
    using Json = nlohmann::ordered_json;
    static constexpr std::size_t npos = std::size_t(-1);

    // The place of an earlier member with this key; otherwise npos, after
    // adding a member of this key (moved from `key`) with a null value.
    std::size_t findOrAdd(std::string& key);

    // The value of the member with this key, added at the end when new: as
    // ordered_json's operator[] does.
    Json& operator[](std::string key) {
        const std::size_t earlier = findOrAdd(key);
        return value(earlier == npos ? members_.size() - 1 : earlier);
    }

    std::size_t size() const { return members_.size(); }
    Json& value(std::size_t member) { return list()[member].second; }

    // How many taken slots the index's look-ups have stepped over since the
    // builder was made: a step or so per look-up in all, whatever keys the
    // text chose, since no text can tell where its keys land.
    std::size_t stepsTaken() const { return steps_; }

    // The object, in the order of first keys; the builder is empty again.
    Json take();

private:
    // Up to this many members a look through them is quicker than hashing.
    static constexpr std::size_t kIndexFrom = 8;
    struct Slot {
        std::uint32_t tag = 0;     // the hash's high half
        std::uint32_t member = 0;  // its place + 1; 0 for a free slot
    };

    void rebuildIndex(std::size_t size);
    void add(std::string& key);
    Json::object_t::Container& list() { return members_; }

    Json::object_t members_;
    std::vector<Slot> slots_;
    std::size_t steps_ = 0;
};

}  // namespace nuv
