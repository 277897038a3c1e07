#pragma once

// Settings of the build. Nothing in the program changes them.

namespace nuv::wallet::config {

// The node's JSON-RPC WebSocket endpoint.
inline constexpr const char* kNuvWsEndpoint = NUV_WS_ENDPOINT;

// A certificate authority that this build trusts besides the system's, or
// empty. Development builds name the local test node's throwaway CA here;
// release builds leave it empty. Certificate verification is always on.
inline constexpr const char* kExtraCaFile = NUV_EXTRA_CA_FILE;

}  // namespace nuv::wallet::config
