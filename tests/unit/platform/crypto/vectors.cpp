/*
 * Loads JSON reference vectors for tests, parsing each file once per process, and decodes their
 * hex fields.
 */
#include "vectors.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/crypto/hex.h"

namespace nuv::crypto::test {

const nlohmann::json& loadVectors(const std::string& name) {
    static std::map<std::string, nlohmann::json> cache;
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    const std::string path = std::string(NUV_VECTORS_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("Reference vector file is missing: " + path);
    }
    // A parse error throws before anything is cached. Map entries never move, so returned
    // references survive later loads.
    return cache.emplace(name, nlohmann::json::parse(in)).first->second;
}

Bytes hexField(const nlohmann::json& value) {
    return fromHex(value.get<std::string>(), HexPrefix::Required);
}

}  // namespace nuv::crypto::test
