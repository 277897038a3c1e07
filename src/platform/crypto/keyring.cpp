/*
 * Turns a recovery phrase into an sr25519 key pair and a public key into its address. The phrase
 * first passes a character and spacing check, then the BIP-39 decoder; the entropy gives the mini
 * secret, from which the pair is made.
 */
#include "platform/crypto/keyring.h"

#include "base/errors.h"
#include "platform/crypto/bip39.h"

namespace nuv::crypto {

namespace {

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Words of [A-Za-z0-9_] separated by single spaces; the number of words, or 0.
std::size_t secretUriWordCount(std::string_view phrase) {
    std::size_t words = 0;
    bool inWord = false;
    for (char c : phrase) {
        if (isWordChar(c)) {
            if (!inWord) {
                ++words;
                inWord = true;
            }
        } else if (c == ' ' && inWord) {
            inWord = false;
        } else {
            // Reached by a leading or doubled space as well as by a character outside the set.
            return 0;
        }
    }
    // A trailing space leaves inWord false, so such a phrase also counts as 0.
    return inWord ? words : 0;
}

}  // namespace

SecretBytes miniSecretFromPhrase(std::string_view phrase) {
    const std::size_t words = secretUriWordCount(phrase);
    if (words == 0) {
        throw FormatError("Unable to match provided value to a secret URI");
    }
    const bool bip39Count = words >= 12 && words <= 24 && words % 3 == 0;
    // Shorter texts with a wrong word count go on to the decoder, which refuses them with the
    // other message.
    if (!bip39Count && phrase.size() > 32) {
        throw FormatError(
            "specified phrase is not a valid mnemonic and is invalid as a raw seed at > 32 bytes");
    }
    SecretBytes entropy;
    try {
        entropy = mnemonicToEntropy(phrase);
    } catch (const FormatError&) {
        // Replaces the decoder's detailed reason with one fixed text, whether a word or the
        // checksum was wrong.
        throw FormatError("Invalid bip39 mnemonic specified");
    }
    return miniSecretFromEntropy(entropy);
}

Sr25519KeyPair keyPairFromPhrase(std::string_view phrase) {
    const SecretBytes miniSecret = miniSecretFromPhrase(phrase);
    return Sr25519KeyPair::fromMiniSecret(miniSecret);
}

std::string addressOf(const Sr25519PublicKey& publicKey, std::uint16_t prefix) {
    return ss58Encode(publicKey, prefix);
}

}  // namespace nuv::crypto
