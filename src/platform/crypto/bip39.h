#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/bytes.h"
#include "platform/crypto/random.h"
#include "platform/crypto/secure_buffer.h"

namespace nuv::crypto {

// BIP-39 with the English word list. A phrase is lower-case words separated
// by single spaces, nothing before or after; nothing is normalised here.

// The 2048 words in list order.
const std::array<std::string_view, 2048>& bip39EnglishWords();

// A new phrase of `wordCount` words (12, 15, 18, 21 or 24) from fresh
// entropy of 128 to 256 bits drawn from `random`.
SecretString generateMnemonic(std::size_t wordCount = 12, const RandomSource& random = systemRandom());

// The phrase of 16, 20, 24, 28 or 32 bytes of entropy.
SecretString entropyToMnemonic(ByteView entropy);

// The entropy a phrase encodes. FormatError on a bad word count, spacing,
// unknown word or checksum; the text never repeats any part of the phrase.
SecretBytes mnemonicToEntropy(std::string_view phrase);

bool validateMnemonic(std::string_view phrase);

// Substrate's mini secret: PBKDF2-HMAC-SHA512 with the ENTROPY (not the phrase
// text) as password, salt "mnemonic" + password, 2048 rounds; the first 32 of
// the 64 output bytes.
SecretBytes miniSecretFromEntropy(ByteView entropy, std::string_view password = {});

}  // namespace nuv::crypto
