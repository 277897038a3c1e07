#pragma once
// Runtime metadata fixtures (tests/vectors/runtime-metadata, made by the
// local test node's polkadot.js; see tools/devnode/README.md) and the public
// Substrate metadata vector.

#include "base/bytes.h"
#include "platform/crypto/hex.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace nuv::test {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture's text as committed: "0x" and lower-case hex.
inline std::string metadataFixtureHex(const std::string& name) {
    return readText(std::string(NUV_VECTORS_DIR) + "/runtime-metadata/" + name + ".hex");
}

inline Bytes metadataFixture(const std::string& name) {
    return crypto::fromHex(metadataFixtureHex(name));
}

inline Bytes substrateMetadata() {
    return crypto::fromHex(readText(std::string(NUV_VECTORS_DIR) + "/metadata-substrate-v14.hex"));
}

}  // namespace nuv::test
