// The metadata reader and the AI-predictions adapter against metadata that
// polkadot.js encoded: the node's runtimes, altered containers and the public
// Substrate node's metadata.

#include "base/errors.h"
#include "predictions/approved_signatures.h"
#include "predictions/metadata_adapter.h"
#include "predictions/metadata_reader.h"
#include "unit/predictions/fixtures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

namespace metadata_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
namespace md = nuv::predictions::metadata;
using nuv::test::metadataFixture;

// Runs a new adapter over a fixture's bytes. An empty result means the metadata has no such
// pallet. A FormatError passes straight through, which the refusal cases below rely on.
std::optional<RuntimePalletFingerprint> decode(const std::string& fixture) {
    return Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(metadataFixture(fixture));
}

// The two lists are compared position by position, so a call or storage entry that merely moved
// counts as a difference, even if its name and types are unchanged.
TEST(MetadataAdapter, ReviewedRuntimeGivesTheApprovedSurfaceTextForText) {
    const auto ai = decode("spec9");
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->name(), "AiPredictions");
    EXPECT_EQ(ai->index(), 12);
    EXPECT_EQ(ai->storagePrefix(), "AiPredictions");
    // The sizes are asserted, not just expected, because the loops below index both lists up to 40
    // and 32. A shorter list must end the test before it is read past its end.
    ASSERT_EQ(ai->calls().size(), 40u);
    ASSERT_EQ(ai->storage().size(), 32u);
    for (std::size_t i = 0; i < 40; ++i) {
        // The text comparison comes first because it prints a readable difference when it fails.
        // The object comparison after it checks equality by the signature's own operator.
        EXPECT_EQ(ai->calls()[i].describe(true), approvedCalls()[i].describe(true));
        EXPECT_EQ(ai->calls()[i], approvedCalls()[i]);
    }
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(ai->storage()[i].describe(true), approvedStorage()[i].describe(true));
        EXPECT_EQ(ai->storage()[i], approvedStorage()[i]);
    }
    // The texts the gate quotes, byte for byte.
    EXPECT_EQ(ai->call("register_model")->describe(true),
              "register_model[0](model_hash: Vec<u8> => Vec<u8> (type 14), metadata_uri: Vec<u8> => Vec<u8> (type 14))");
    // With false, describe leaves out the type ids. What remains is the name, the index in
    // brackets, and for each argument the type name written in the metadata before "=>" and the
    // resolved type after it.
    EXPECT_EQ(ai->call("set_model_submitter")->describe(false),
              "set_model_submitter[39](model_id: ModelId => u64, submitter: Option<T::AccountId> => Option<AccountId32>)");
    EXPECT_EQ(ai->storageEntry("Models")->describe(true),
              "Models (Optional map u64 (type 12) [Blake2_128Concat] -> pallet_ai_predictions::AiModel (type 213))");
    EXPECT_EQ(ai->storageEntry("NextModelId")->describe(true), "NextModelId (Default plain -> u64 (type 12))");
    // A map with two keys shows them as one tuple, with one hasher per key in the same order.
    EXPECT_EQ(ai->storageEntry("PredictionTokenSideTotals")->describe(false),
              "PredictionTokenSideTotals (Default map (u64, PredictionOutcomeSide) [Blake2_128Concat, Blake2_128Concat] "
              "-> u128)");
    EXPECT_EQ(ai->storageEntry("PredictionIdsByModel")->valueType().resolved(), "BoundedVec<u64>");
}

// Type ids are positions in one runtime's registry and can differ between runtimes. Call 31 must
// therefore match the approved text without ids and differ from it with ids.
TEST(MetadataAdapter, LegacyRuntimeKeepsTheMarketSurfaceUnderOtherTypeIds) {
    const auto ai = decode("spec8");
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->calls().size(), 35u);
    const auto* stake = ai->call("stake_on_prediction_outcome_side");
    // The pointer is dereferenced on the next lines, so a missing call has to stop the test here.
    ASSERT_NE(stake, nullptr);
    EXPECT_EQ(stake->describe(false), approvedCalls()[31].describe(false));
    EXPECT_NE(stake->describe(true), approvedCalls()[31].describe(true));
    // Looking up an absent entry gives a null pointer and does not throw.
    EXPECT_EQ(ai->storageEntry("ModelGovernanceById"), nullptr);
}

TEST(MetadataAdapter, RefusalsAndAbsencesPerFixture) {
    // When error is set, only the message is checked and present is ignored. When it is null,
    // present says whether the pallet must be found.
    struct Case {
        const char* fixture;
        const char* error;  // nullptr: no error
        bool present;
    };
    // An absent pallet is an empty result, while damaged or ambiguous metadata is an error. A
    // pallet whose name differs only in case counts as absent, and shifted type ids alone do not
    // stop decoding.
    const Case cases[] = {
        {"v15-container", "Expected V14 runtime metadata, got V15.", false},
        {"no-ai-pallet", nullptr, false},
        {"ai-pallet-other-case", nullptr, false},
        {"duplicate-ai-pallet", "Runtime metadata contains duplicate AiPredictions pallets.", false},
        {"duplicate-type-id", "Runtime metadata contains duplicate portable type 12.", false},
        {"unnamed-call-field", "AiPredictions call `claim_prediction_market_payout` field 0 has no metadata name.", false},
        {"shifted-type-ids", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        if (c.error) {
            try {
                decode(c.fixture);
                // This is reached only if decode returned normally. Without it, a case that
                // stopped throwing would pass unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const FormatError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            EXPECT_EQ(decode(c.fixture).has_value(), c.present);
        }
    }
}

// Both loops fail with the type's own id: the type added last to the registry.
TEST(MetadataAdapter, TypeLoopsFailInsteadOfRecursing) {
    for (const char* fixture : {"recursive-anonymous-type", "recursive-named-type"}) {
        SCOPED_TRACE(fixture);
        // Reading happens outside the try block because the reader accepts these registries. The
        // loop is noticed only later, when the adapter resolves type names.
        const md::RuntimeMetadata m = md::readPrefixedMetadata(metadataFixture(fixture));
        const std::string expected = "Recursive anonymous SCALE type " + std::to_string(m.types.back().id) + ".";
        try {
            // This overload takes metadata that is already read, so the id in the expected message
            // comes from the same registry that the adapter walks.
            Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m);
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST(MetadataReader, PublicSubstrateMetadataReadsAndHasNoAiPallet) {
    const Bytes bytes = test::substrateMetadata();
    // The expected counts, names and ids come from a facts file stored next to the metadata, so
    // the test repeats none of them by hand.
    const auto facts = nlohmann::json::parse(
        test::readText(std::string(NUV_VECTORS_DIR) + "/metadata-substrate-v14.facts.json"));
    const md::RuntimeMetadata m = md::readPrefixedMetadata(bytes);
    EXPECT_EQ(m.version, 14);
    EXPECT_EQ(m.types.size(), facts["typeCount"].get<std::size_t>());
    // The loop indexes the facts by the same position, so unequal counts must end the test first.
    ASSERT_EQ(m.pallets.size(), facts["palletCount"].get<std::size_t>());
    for (std::size_t i = 0; i < m.pallets.size(); ++i) {
        const auto& want = facts["pallets"][i];
        EXPECT_EQ(m.pallets[i].name, want["name"].get<std::string>());
        EXPECT_EQ(m.pallets[i].index, want["index"].get<int>());
        // A pallet may have no storage at all. It is then compared as having zero entries.
        EXPECT_EQ(m.pallets[i].storage ? m.pallets[i].storage->entries.size() : 0u,
                  want["storageItemCount"].get<std::size_t>());
    }
    EXPECT_EQ(m.extrinsic.type, facts["extrinsic"]["typeId"].get<std::uint32_t>());
    EXPECT_EQ(m.extrinsic.signedExtensions.size(), facts["extrinsic"]["signedExtensions"].size());
    EXPECT_EQ(m.runtimeType, facts["runtimeTypeId"].get<std::uint32_t>());
    // type() looks up a registry id and returns a pointer, which is checked before its definition
    // is read.
    const auto* balances = m.type(facts["balances"]["callTypeId"].get<std::uint32_t>());
    ASSERT_NE(balances, nullptr);
    // std::get throws if the definition is not a variant, so a call type of another kind fails the
    // test here.
    const auto& variants = std::get<md::VariantDef>(balances->def).variants;
    ASSERT_EQ(variants.size(), facts["balances"]["calls"].size());
    EXPECT_EQ(variants[0].name, "transfer_allow_death");
    EXPECT_EQ(*variants[0].fields[1].typeName, facts["balances"]["calls"][0]["fields"][1]["typeName"]);

    // This is a complete V14 runtime without the pallet, so the adapter must report absence and
    // not an error.
    EXPECT_FALSE(Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(bytes).has_value());
}

TEST(MetadataReader, DamagedInputFailsWithFormatErrors) {
    const Bytes good = metadataFixture("spec9");
    // SCOPED_TRACE adds the reason to a failure message, since every case fails on the same line
    // of this lambda.
    auto expectFormatError = [](const Bytes& bytes, const char* why) {
        SCOPED_TRACE(why);
        EXPECT_THROW(md::readPrefixedMetadata(bytes), FormatError);
    };
    // The cuts fall at the empty input, inside the four-byte magic, right after the version byte,
    // one byte later, at a third, at half, and just before the last byte. Each must end in a
    // FormatError and never in a read past the end.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(5), std::size_t(6), good.size() / 3,
                            good.size() / 2, good.size() - 1}) {
        expectFormatError(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), "truncated");
    }
    // The metadata before the added byte is complete, so this shows that the reader insists on
    // using up its whole input.
    Bytes trailing = good;
    trailing.push_back(0);
    expectFormatError(trailing, "trailing byte");
    Bytes magic = good;
    magic[0] = 'M';
    expectFormatError(magic, "magic");
    // A registry that claims 2^30 types in a few bytes is refused before
    // anything is reserved.
    expectFormatError(Bytes{'m', 'e', 't', 'a', 14, 0x03, 0x00, 0x00, 0x00, 0x40, 0, 0, 0}, "huge count");
    // A compact integer in a longer form than needed.
    expectFormatError(Bytes{'m', 'e', 't', 'a', 14, 0x01, 0x00}, "non-canonical compact");
}

TEST(MetadataReader, OtherVersionsGiveTheirHeaderOnly) {
    // The byte after version 15 is no usable registry, and reading still succeeds. This lets the
    // adapter name the unsupported version instead of reporting a parse error.
    const md::RuntimeMetadata m = md::readPrefixedMetadata(Bytes{'m', 'e', 't', 'a', 15, 0xff});
    EXPECT_EQ(m.version, 15);
    EXPECT_TRUE(m.types.empty());
}

// A registry built by hand for the naming rules.
class ResolverRules : public ::testing::Test {
protected:
    // Appends a type and returns its id. Types must be added from the inside out, because a
    // definition refers to its parts by ids that add has already returned.
    md::TypeId add(std::vector<std::string> path, std::vector<md::TypeParameter> params, md::TypeDef def) {
        // The id is taken before the push, so it equals the index of the new entry. The first type
        // gets 0, the second 1.
        const auto id = static_cast<md::TypeId>(m_.types.size());
        m_.types.push_back({id, std::move(path), std::move(params), std::move(def)});
        return id;
    }
    md::TypeId prim(md::Primitive p) { return add({}, {}, md::PrimitiveDef{p}); }
    // Each call builds a new resolver and so starts with a full budget of visits. The budget test
    // needs one resolver for all its calls and does not use this helper.
    std::string text(md::TypeId id, bool qualify = false) { return detail::PortableTypeResolver(m_).resolve(id, qualify); }

    md::RuntimeMetadata m_;
};

TEST_F(ResolverRules, NamedAndAnonymousTypes) {
    const auto u64 = prim(md::Primitive::u64);
    const auto u8 = prim(md::Primitive::u8);
    const auto option = add({"Option"}, {{"T", u64}},
                            md::VariantDef{{{"None", {}, 0}, {"Some", {{std::nullopt, u64, std::nullopt}}, 1}}});
    // The parameter T is bound to u64, yet the expected name is plain AiModel. Compare Option
    // above, which keeps its parameter as Option<u64>.
    const auto palletGeneric = add({"pallet_ai_predictions", "types", "AiModel"}, {{"T", u64}}, md::CompositeDef{});
    // A parameter with no type adds nothing to the name, not even empty angle brackets.
    const auto unusedParam = add({"sp_core", "Wrapper"}, {{"T", std::nullopt}}, md::CompositeDef{});
    // A single named field keeps its parentheses and gives (u64), while a single unnamed field is
    // unwrapped to u64. The field's name itself is not shown in either case.
    const auto oneNamed = add({}, {}, md::CompositeDef{{{std::string("id"), u64, std::nullopt}}});
    const auto oneUnnamed = add({}, {}, md::CompositeDef{{{std::nullopt, u64, std::nullopt}}});
    const auto twoNamed =
        add({}, {}, md::CompositeDef{{{std::string("a"), u64, std::nullopt}, {std::string("b"), u8, std::nullopt}}});
    const auto empty = add({}, {}, md::CompositeDef{});
    const auto unit = add({}, {}, md::TupleDef{});
    const auto pair = add({}, {}, md::TupleDef{{u64, option}});
    const auto array = add({}, {}, md::ArrayDef{32, u8});
    const auto compact = add({}, {}, md::CompactDef{u64});
    // The second argument is the empty tuple, which is why the text reads BitVec<u8, ()>.
    const auto bits = add({}, {}, md::BitSequenceDef{u8, unit});
    const auto vec = add({}, {}, md::SequenceDef{array});
    const auto anonEnum = add({}, {}, md::VariantDef{{{"Yes", {}, 0}, {"No", {}, 1}}});

    const std::vector<std::pair<md::TypeId, std::string>> cases = {
        {option, "Option<u64>"},
        {palletGeneric, "AiModel"},
        {unusedParam, "Wrapper"},
        {oneNamed, "(u64)"},
        {oneUnnamed, "u64"},
        {twoNamed, "(u64, u8)"},
        {empty, "()"},
        {unit, "()"},
        {pair, "(u64, Option<u64>)"},
        {array, "[u8; 32]"},
        {compact, "Compact<u64>"},
        {bits, "BitVec<u8, ()>"},
        {vec, "Vec<[u8; 32]>"},
        {anonEnum, "Variant<Yes|No>"},
    };
    for (const auto& [id, want] : cases) EXPECT_EQ(text(id), want) << id;
    // Qualifying puts the first path segment before the last and skips those between, so
    // pallet_ai_predictions, types, AiModel loses "types". A path of one segment, such as Option,
    // stays as it is.
    EXPECT_EQ(text(palletGeneric, true), "pallet_ai_predictions::AiModel");
    EXPECT_EQ(text(option, true), "Option<u64>");
    // The registry holds ids 0 to 15 here, so 999 refers to nothing and must be refused.
    EXPECT_THROW(text(999), FormatError);
}

TEST_F(ResolverRules, DepthAndLengthAreBounded) {
    md::TypeId inner = prim(md::Primitive::u8);
    // One hundred nested sequences exceed the limit of 64 levels, while their text would still be
    // short. Only the depth check can stop this one.
    for (int i = 0; i < 100; ++i) inner = add({}, {}, md::SequenceDef{inner});
    try {
        text(inner);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("nests more than 64 types deep"), std::string::npos) << e.what();
    }
    // Each level doubles the text: 2^40 characters unless cut off.
    md::TypeId wide = prim(md::Primitive::u128);
    // Forty levels stay under the depth limit, so only the length check can stop this one. The
    // text grows from u128 to (u128, u128) and roughly doubles with each further level.
    for (int i = 0; i < 40; ++i) wide = add({}, {}, md::TupleDef{{wide, wide}});
    try {
        text(wide);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("is too long to describe"), std::string::npos) << e.what();
    }
}

// One decoding shares one budget of type visits: many fields over a deep
// type run out of it instead of running for minutes.
TEST_F(ResolverRules, ManyResolutionsShareOneBudget) {
    md::TypeId deep = prim(md::Primitive::u8);
    // Sixty levels stay under the depth limit, and single unnamed fields unwrap, so the text
    // remains u8. Neither of the other two limits can be hit before the budget.
    for (int i = 0; i < 60; ++i) deep = add({}, {}, md::CompositeDef{{{std::nullopt, deep, std::nullopt}}});
    const detail::PortableTypeResolver resolver(m_);
    // One resolution must succeed, which shows that the later failure comes from repetition and
    // not from the type itself.
    EXPECT_EQ(resolver.resolve(deep), "u8");
    try {
        // Each pass goes through about 61 types, so the loop would need some 1.2 million visits.
        // The same resolver is used throughout because the budget belongs to it.
        for (int i = 0; i < 20000; ++i) resolver.resolve(deep);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "Runtime metadata types are too many to describe.");
    }
}

TEST_F(ResolverRules, PalletWithoutCallsOrStorageAndBadCallTypes) {
    const auto u64 = prim(md::Primitive::u64);
    // The adapter refuses versions other than 14, so a registry built by hand has to state it.
    m_.version = 14;
    md::Pallet bare;
    bare.name = "AiPredictions";
    bare.index = 12;
    m_.pallets.push_back(bare);
    auto ai = Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m_);
    // A pallet with neither calls nor storage is still found, with empty lists. That differs from
    // a missing pallet, which gives no value.
    ASSERT_TRUE(ai);
    EXPECT_TRUE(ai->calls().empty());
    EXPECT_TRUE(ai->storage().empty());
    EXPECT_EQ(ai->storagePrefix(), "");

    // u64 was the first type added, so its id is 0, and that is the number in the expected
    // message.
    m_.pallets[0].callType = u64;
    try {
        Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m_);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "AiPredictions call type 0 is not a SCALE variant.");
    }

    // The two variants have different indexes, 0 and 1, but the same name. The name alone makes
    // them duplicates, since calls are looked up by name.
    const auto calls = add({"pallet_ai_predictions", "pallet", "Call"}, {},
                           md::VariantDef{{{"a", {}, 0}, {"a", {}, 1}}});
    m_.pallets[0].callType = calls;
    EXPECT_THROW(Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m_), FormatError);

    // The faulty call type is removed first, because it would otherwise still cause a refusal of
    // its own.
    m_.pallets[0].callType.reset();
    md::PalletStorage storage;
    storage.prefix = "AiPredictions";
    // The entry has a key type but no hashers. The key makes it a map, and the signature's own
    // rule then refuses it with an ArgumentError, which the adapter passes on unchanged.
    storage.entries.push_back({"Broken", md::StorageModifier::defaultValue, {}, u64, u64});
    m_.pallets[0].storage = storage;
    try {
        Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m_);
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Map storage requires a key and at least one hasher.");
    }
    // Both entries are valid plain storage on their own, so only the repeated name can cause the
    // error.
    m_.pallets[0].storage->entries = {{"Twice", md::StorageModifier::optional, {}, std::nullopt, u64},
                                      {"Twice", md::StorageModifier::optional, {}, std::nullopt, u64}};
    try {
        Phase6bRuntimeMetadataAdapter{}.decodeAiPredictionsPallet(m_);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "AiPredictions contains duplicate storage `Twice`.");
    }
}

TEST(RuntimeSignatures, StorageInvariantsAndTexts) {
    const RuntimeTypeSignature u64(12, std::nullopt, "u64");
    try {
        // Plain storage has a single value and no key to hash, so even one hasher is a
        // contradiction.
        RuntimeStorageSignature("X", RuntimeStorageModifier::defaultValue, RuntimeStorageShape::plain, u64,
                                {"Twox64Concat"});
        ADD_FAILURE();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Plain storage cannot have a key or hashers.");
    }
    // A map needs both parts. This case has a key but no hasher, and the next has a hasher but no
    // key.
    EXPECT_THROW(RuntimeStorageSignature("X", RuntimeStorageModifier::optional, RuntimeStorageShape::map, u64, {}, u64),
                 ArgumentError);
    EXPECT_THROW(RuntimeStorageSignature("X", RuntimeStorageModifier::optional, RuntimeStorageShape::map, u64,
                                         {"Identity"}),
                 ArgumentError);
    EXPECT_EQ(toText(RuntimeStorageShape::map), "RuntimeStorageShape.map");
    EXPECT_EQ(toText(RuntimeStorageModifier::defaultValue), "RuntimeStorageModifier.defaultValue");
    EXPECT_EQ(RuntimeTypeSignature(6, "BalanceOf<T>", "u128").describe(true), "BalanceOf<T> => u128 (type 6)");
    // Hashers are numbered 0 to 6 in V14 metadata. The number 7 is the first one past the end and
    // gives no name instead of throwing.
    EXPECT_EQ(*storageHasherName(5), "Twox64Concat");
    EXPECT_FALSE(storageHasherName(7));
}

}  // namespace

}  // namespace metadata_test
