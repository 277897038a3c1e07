#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/crypto/sr25519.h"
#include "platform/crypto/ss58.h"

namespace nuv::crypto {

// The key ring: sr25519 key pairs from BIP-39 recovery phrases, taken as a
// Substrate secret URI without derivation path or password.
//
// The phrase is used exactly as passed: callers trim surrounding white space
// first. Refusals are FormatErrors with these fixed texts:
//   "Unable to match provided value to a secret URI"  (empty text, leading,
//       trailing or doubled spaces, tabs, line breaks, other characters)
//   "Invalid bip39 mnemonic specified"  (a phrase that fails BIP-39)
//   "specified phrase is not a valid mnemonic and is invalid as a raw seed at > 32 bytes"
//       (a word count other than 12, 15, 18, 21 or 24, longer than 32 characters)
// Raw seeds are not accepted: a shorter text of another word count is refused
// as an invalid mnemonic. No text ever repeats any part of the phrase.
Sr25519KeyPair keyPairFromPhrase(std::string_view phrase);

// The mini secret a phrase stands for (checked as above).
SecretBytes miniSecretFromPhrase(std::string_view phrase);

// The SS58 address (prefix 42 unless told) of a public key.
std::string addressOf(const Sr25519PublicKey& publicKey, std::uint16_t prefix = kNuvSs58Prefix);
inline std::string addressOf(const Sr25519KeyPair& pair, std::uint16_t prefix = kNuvSs58Prefix) {
    return addressOf(pair.publicKey(), prefix);
}

}  // namespace nuv::crypto
