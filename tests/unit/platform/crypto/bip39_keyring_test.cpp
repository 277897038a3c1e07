/*
 * Checks recovery phrases from the word list up to the key pair and address derived from them. The
 * Bip39 and KeyRing tests read the same entries of bip39.json, so a phrase is followed through
 * entropy and mini secret in one suite and to its keys in the other. Refused phrases are tested
 * for what the error text says as well as for the refusal, because a phrase is a secret.
 * Generation is made repeatable by passing in a random source that yields zeros.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "base/errors.h"
#include "platform/crypto/bip39.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"
#include "vectors.h"

namespace nuv::crypto {
namespace {

using test::hexField;
using test::loadVectors;

// Splits at whitespace, and a run of blanks counts as one separator, so the result never holds an
// empty word.
std::vector<std::string> wordsOf(std::string_view phrase) {
    std::vector<std::string> words;
    std::istringstream in{std::string(phrase)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(Bip39, WordListIsTheStandardEnglishList) {
    const auto& words = bip39EnglishWords();
    std::string text;
    for (std::string_view w : words) {
        text += w;
        text += '\n';
    }
    // The digest covers each word followed by a newline, the last one included. A changed, missing
    // or reordered word gives another digest.
    EXPECT_EQ(toHex(sha256(asBytes(text))),
              "0x2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
    // Word lookup is a binary search.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
}

// Goes both ways between phrase and entropy, so a fault that cancels itself out in a round trip
// still shows against the stored values.
TEST(Bip39, ValidPhrasesMatchEntropyAndMiniSecret) {
    const auto& valid = loadVectors("bip39.json").at("valid");
    ASSERT_FALSE(valid.empty());
    for (const auto& v : valid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const std::string phrase = v.at("mnemonic");
        const Bytes entropy = hexField(v.at("entropyHex"));
        EXPECT_TRUE(validateMnemonic(phrase));
        EXPECT_EQ(toHex(mnemonicToEntropy(phrase)), v.at("entropyHex"));
        EXPECT_EQ(entropyToMnemonic(entropy).view(), phrase);
        EXPECT_EQ(wordsOf(phrase).size(), v.at("wordCount").get<std::size_t>());
        EXPECT_EQ(toHex(miniSecretFromEntropy(entropy)), v.at("miniSecretHex"));
    }
}

TEST(Bip39, FifteenAndTwentyOneWordPhrasesRoundTrip) {
    // Each 4 bytes of entropy add one checksum bit, and a word carries 11 bits: 20 bytes give 160
    // + 5 = 165 bits, so 15 words, and 28 bytes give 224 + 7 = 231 bits, so 21 words.
    for (std::size_t size : {20u, 28u}) {
        Bytes entropy(size);
        // The cast keeps the low 8 bits: i = 6 gives 233, and i = 7 gives 270, stored as 14.
        for (std::size_t i = 0; i < size; ++i) entropy[i] = static_cast<std::uint8_t>(i * 37 + 11);
        const SecretString phrase = entropyToMnemonic(entropy);
        EXPECT_EQ(wordsOf(phrase.view()).size(), size * 3 / 4);
        EXPECT_EQ(toHex(mnemonicToEntropy(phrase.view())), toHex(entropy));
    }
    // 17 is not a multiple of 4, so no whole number of words could carry it.
    EXPECT_THROW(entropyToMnemonic(Bytes(17, 0)), ArgumentError);
}

TEST(Bip39, RefusesInvalidPhrasesWithoutRepeatingThem) {
    const auto& invalid = loadVectors("bip39.json").at("invalid");
    ASSERT_FALSE(invalid.empty());
    for (const auto& v : invalid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const std::string phrase = v.at("mnemonic");
        EXPECT_FALSE(validateMnemonic(phrase));
        try {
            mnemonicToEntropy(phrase);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on to the next phrase.
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            // Single words may be ordinary English; no two of them in a row may appear.
            const std::vector<std::string> words = wordsOf(phrase);
            // Starts at 1 because each step pairs a word with the one before it; a phrase of one
            // word or none has no pair to look for.
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::string pair = words[i - 1] + " " + words[i];
                EXPECT_EQ(std::string(e.what()).find(pair), std::string::npos) << e.what();
            }
        }
    }
}

TEST(Bip39, GeneratesTwelveWordPhrasesFromSixteenRandomBytes) {
    std::size_t requested = 0;
    // Adds up the sizes asked for, so the total is right whether the generator draws its bytes in
    // one call or in several.
    const RandomSource zeros = [&](std::span<std::uint8_t> out) {
        requested += out.size();
        std::fill(out.begin(), out.end(), 0);
    };
    // 16 zero bytes give 128 zero bits and 4 checksum bits. The first eleven words are index 0,
    // \"abandon\"; the twelfth holds the last 7 zero bits and the checksum 0011, which is index 3,
    // \"about\".
    EXPECT_EQ(generateMnemonic(12, zeros).view(),
              "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
              "abandon about");
    EXPECT_EQ(requested, 16u);

    const SecretString a = generateMnemonic();
    const SecretString b = generateMnemonic();
    EXPECT_EQ(wordsOf(a.view()).size(), 12u);
    EXPECT_TRUE(validateMnemonic(a.view()));
    // Without a source argument two calls have to differ; a chance match of 128 random bits is
    // negligible.
    EXPECT_NE(a.view(), b.view());
    EXPECT_THROW(generateMnemonic(13), ArgumentError);
}

// Compares public key, secret key and address separately, so a failure shows whether the
// derivation or only the address encoding went wrong.
TEST(KeyRing, PhraseGivesTheReferenceKeyPairAndAddress) {
    const auto& valid = loadVectors("bip39.json").at("valid");
    for (const auto& v : valid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const auto& sr = v.at("sr25519");
        const Sr25519KeyPair pair = keyPairFromPhrase(v.at("mnemonic").get<std::string>());
        EXPECT_EQ(toHex(pair.publicKey()), sr.at("publicKeyHex"));
        EXPECT_EQ(toHex(pair.secretKey()), sr.at("secretKeyHex"));
        EXPECT_EQ(addressOf(pair), sr.at("ss58"));
    }
}

TEST(KeyRing, RefusesWhatTheReferenceKeyRingRefusesWithItsText) {
    const auto& invalid = loadVectors("bip39.json").at("invalid");
    for (const auto& v : invalid) {
        SCOPED_TRACE(v.at("label").get<std::string>());
        const auto& expected = v.at("keyringCreateFromUri");
        // The stored result must itself be a refusal, since only then is there an error text to
        // compare with; otherwise the test stops here.
        ASSERT_FALSE(expected.at("ok").get<bool>());
        try {
            keyPairFromPhrase(v.at("mnemonic").get<std::string>());
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), expected.at("error").get<std::string>());
        }
    }
}

TEST(KeyRing, RefusesRawSeedsAndSecretUriExtras) {
    // The last two entries start with a twelve-word phrase and add a derivation path or a
    // password. They must be refused whole: dropping the suffix would quietly give the keys of a
    // different account.
    const char* refused[] = {
        "hello world",                   // short text of another word count: a raw seed elsewhere
        "0x0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
        "bottom drive obey lake curtain smoke basket hold race lonely fit walk//Alice",
        "bottom drive obey lake curtain smoke basket hold race lonely fit walk///password",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(keyPairFromPhrase(text), FormatError);
    }
}

}  // namespace
}  // namespace nuv::crypto
