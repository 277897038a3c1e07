/*
 * Converts between entropy and recovery phrases, and derives a mini secret from entropy. Encoding
 * appends the first bits of the entropy's SHA-256 as a checksum and cuts the result into 11-bit
 * word indices; decoding reverses this and recomputes the checksum. Generation feeds random bytes
 * to the encoder, and validation is a decode whose result is dropped. Index arrays and digests are
 * wiped after use because they reveal the phrase or depend on it.
 */
#include "platform/crypto/bip39.h"

#include <algorithm>
#include <string>

#include "base/errors.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hmac_pbkdf2.h"

namespace nuv::crypto {

namespace {

constexpr std::array<std::string_view, 2048> kWords = {
#include "bip39_english_words.inc"
};

bool isValidWordCount(std::size_t count) {
    return count >= 12 && count <= 24 && count % 3 == 0;
}

bool isValidEntropySize(std::size_t size) {
    return size >= 16 && size <= 32 && size % 4 == 0;
}

// Index of `word` in the list, or -1. The list is sorted, so a binary search.
int wordIndex(std::string_view word) {
    const auto it = std::lower_bound(kWords.begin(), kWords.end(), word);
    if (it == kWords.end() || *it != word) {
        return -1;
    }
    return static_cast<int>(it - kWords.begin());
}

// Bit 0 is the top bit of the first byte, the order in which the phrase consumes entropy.
bool bitAt(ByteView bytes, std::size_t bit) {
    return (bytes[bit / 8] >> (7 - bit % 8)) & 1;
}

}  // namespace

const std::array<std::string_view, 2048>& bip39EnglishWords() { return kWords; }

SecretString entropyToMnemonic(ByteView entropy) {
    if (!isValidEntropySize(entropy.size())) {
        throw ArgumentError("BIP-39 entropy must be 16, 20, 24, 28 or 32 bytes.");
    }
    Bytes checksum = sha256(entropy);
    const std::size_t entropyBits = entropy.size() * 8;
    // One checksum bit per 32 entropy bits: 16 bytes give 128 + 4 = 132 bits, or 12 words; 32
    // bytes give 256 + 8 = 264, or 24 words.
    const std::size_t totalBits = entropyBits + entropyBits / 32;
    const std::size_t wordCount = totalBits / 11;

    std::size_t length = 0;
    std::array<int, 24> indices{};
    for (std::size_t w = 0; w < wordCount; ++w) {
        int index = 0;
        for (std::size_t b = 0; b < 11; ++b) {
            const std::size_t bit = w * 11 + b;
            // Past the entropy, the bits come from the start of the digest, as if the two were
            // joined.
            const bool set = bit < entropyBits ? bitAt(entropy, bit) : bitAt(checksum, bit - entropyBits);
            index = (index << 1) | (set ? 1 : 0);
        }
        indices[w] = index;
        // Counts one space per word, which is one too many for the phrase; the buffer is therefore
        // sized one less.
        length += kWords[index].size() + 1;
    }
    // Built in a wiped buffer so no stray copy of the phrase is left behind.
    SecretBytes text(length - 1);
    std::size_t pos = 0;
    for (std::size_t w = 0; w < wordCount; ++w) {
        if (w > 0) {
            text[pos++] = ' ';
        }
        const std::string_view word = kWords[indices[w]];
        std::copy(word.begin(), word.end(), text.data() + pos);
        pos += word.size();
    }
    wipe(indices.data(), sizeof indices);
    wipe(checksum);
    return SecretString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

SecretString generateMnemonic(std::size_t wordCount, const RandomSource& random) {
    if (!isValidWordCount(wordCount)) {
        throw ArgumentError("A BIP-39 phrase has 12, 15, 18, 21 or 24 words.");
    }
    // Three words carry 33 bits, 32 of them entropy, so each group of three needs 4 bytes: 12
    // words take 16.
    SecretBytes entropy(wordCount / 3 * 4);
    random(entropy.span());
    return entropyToMnemonic(entropy);
}

SecretBytes mnemonicToEntropy(std::string_view phrase) {
    std::array<int, 24> indices{};
    std::size_t count = 0;
    std::size_t start = 0;
    // Problems are only noted during the scan and reported after it, so the order of the checks
    // below decides which error wins: spacing, then count, then unknown words.
    bool spacingOk = true;
    bool wordsOk = true;
    while (true) {
        // Without a further space, find returns npos and min clamps it to the end of the phrase.
        // An empty phrase, or a leading, trailing or doubled space, yields an empty word.
        const std::size_t end = std::min(phrase.find(' ', start), phrase.size());
        const std::string_view word = phrase.substr(start, end - start);
        if (word.empty()) {
            spacingOk = false;
        } else if (count < indices.size()) {
            const int index = wordIndex(word);
            wordsOk = wordsOk && index >= 0;
            // May store -1, which is harmless because the wordsOk check throws before the indices
            // are unpacked. Words beyond the 24th are counted but not stored.
            indices[count] = index;
        }
        ++count;
        if (end == phrase.size()) {
            break;
        }
        start = end + 1;
    }
    // Wipes the indices before throwing, since they spell out the phrase.
    auto fail = [&](const char* message) {
        wipe(indices.data(), sizeof indices);
        throw FormatError(message);
    };
    if (!spacingOk) {
        fail("Invalid mnemonic: words must be separated by single spaces.");
    }
    if (!isValidWordCount(count)) {
        fail("Invalid mnemonic: it must have 12, 15, 18, 21 or 24 words.");
    }
    if (!wordsOk) {
        fail("Invalid mnemonic: it holds a word that is not in the BIP-39 English list.");
    }

    const std::size_t totalBits = count * 11;
    // Each 33 bits hold one checksum bit: 12 words are 132 bits, so 4 checksum and 128 entropy
    // bits.
    const std::size_t checksumBits = totalBits / 33;
    const std::size_t entropyBits = totalBits - checksumBits;
    SecretBytes entropy(entropyBits / 8);
    std::uint32_t checksum = 0;
    for (std::size_t bit = 0; bit < totalBits; ++bit) {
        // The highest of a word's 11 bits comes first, matching the encoder.
        const bool set = (indices[bit / 11] >> (10 - bit % 11)) & 1;
        if (bit < entropyBits) {
            if (set) {
                entropy[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
            }
        } else {
            checksum = (checksum << 1) | (set ? 1 : 0);
        }
    }
    wipe(indices.data(), sizeof indices);
    Bytes digest = sha256(entropy);
    // Keeps the top checksumBits of the first digest byte: 4 bits for 12 words, shifted by 4, and
    // the whole byte for 24.
    const std::uint32_t expected = digest[0] >> (8 - checksumBits);
    wipe(digest);
    if (checksum != expected) {
        throw FormatError("Invalid mnemonic: its checksum does not match.");
    }
    return entropy;
}

bool validateMnemonic(std::string_view phrase) {
    try {
        mnemonicToEntropy(phrase);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

SecretBytes miniSecretFromEntropy(ByteView entropy, std::string_view password) {
    if (!isValidEntropySize(entropy.size())) {
        throw ArgumentError("BIP-39 entropy must be 16, 20, 24, 28 or 32 bytes.");
    }
    std::string salt = "mnemonic";
    salt += password;
    SecretBytes seed = pbkdf2HmacSha512(entropy, asBytes(salt), 2048, 64);
    // The salt contains the password, so it is wiped once the seed is derived.
    wipe(salt);
    return seed.first(32);
}

}  // namespace nuv::crypto
