#pragma once
// JSON text nested far deeper than anything the program writes, for the
// readers' tests: a JSON tree is copied and walked one call per level, so
// text like this ends a process whose reader builds it whole.

#include <cstddef>
#include <string>

namespace nuv::test {

// `levels` nested empty arrays: 100,000 of them are 200 kB of text.
inline std::string nestedArrays(std::size_t levels = 100'000) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// The JSON object text `object` with one more member placed first, holding
// nestedArrays(levels): the object grows after it, so a reader that builds
// the tree whole copies it.
inline std::string withDeepMemberFirst(const std::string& object, std::size_t levels = 100'000) {
    return "{\"deep\":" + nestedArrays(levels) + "," + object.substr(1);
}

}  // namespace nuv::test
