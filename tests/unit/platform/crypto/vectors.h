#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "base/bytes.h"

namespace nuv::crypto::test {

// Reads tests/vectors/<name>; throws (failing the test loudly) when the file
// is missing or unreadable.
const nlohmann::json& loadVectors(const std::string& name);

// "0x..." hex of a vector field.
Bytes hexField(const nlohmann::json& value);

}  // namespace nuv::crypto::test
