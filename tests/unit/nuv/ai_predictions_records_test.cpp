/*
 * Checks the enums and records that the pallet's storage and errors are made of, against names,
 * bytes and JSON written out by hand. Two templates do the shared work: checkPlainEnum walks all
 * values of an enum in index order, and checkRecord takes one record through encode, size hint,
 * JSON, decode and hash. The tests supply the expected data and add what the templates cannot
 * know, such as exact sizes, damaged bytes and default values. Expected hex comes from the
 * little-endian width helpers and not from the codecs, so a codec cannot confirm its own mistake.
 */
#include "base/errors.h"
#include "nuv/types/pallet_ai_predictions/ai_model.h"
#include "nuv/types/pallet_ai_predictions/dispute_reason.h"
#include "nuv/types/pallet_ai_predictions/model_governance.h"
#include "nuv/types/pallet_ai_predictions/model_onboarding_settings.h"
#include "nuv/types/pallet_ai_predictions/model_stats.h"
#include "nuv/types/pallet_ai_predictions/model_status.h"
#include "nuv/types/pallet_ai_predictions/pallet/error.h"
#include "nuv/types/pallet_ai_predictions/prediction.h"
#include "nuv/types/pallet_ai_predictions/prediction_domain.h"
#include "nuv/types/pallet_ai_predictions/prediction_market_accounting.h"
#include "nuv/types/pallet_ai_predictions/prediction_market_economics_settings.h"
#include "nuv/types/pallet_ai_predictions/prediction_outcome.h"
#include "nuv/types/pallet_ai_predictions/prediction_outcome_side.h"
#include "nuv/types/pallet_ai_predictions/prediction_side_payout_claim.h"
#include "nuv/types/pallet_ai_predictions/prediction_side_stake.h"
#include "nuv/types/pallet_ai_predictions/prediction_status.h"
#include "nuv/types/pallet_ai_predictions/prediction_token.h"
#include "nuv/types/pallet_ai_predictions/prediction_token_settlement.h"
#include "nuv/types/pallet_ai_predictions/settlement_economics_settings.h"
#include "nuv/types/pallet_ai_predictions/settlement_outcome.h"
#include "nuv/types/pallet_ai_predictions/settlement_settings.h"
#include "nuv/types/pallet_ai_predictions/settlement_status.h"
#include "nuv/types/pallet_ai_predictions/staking_settings.h"
#include "nuv/types/pallet_ai_predictions/tokenization_settings.h"
#include "unit/nuv/ai_predictions_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ai_predictions_records_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::pallet_ai_predictions;
using namespace nuv::test::ai;
using nuv::scale::BigInt;
using nuv::scale::JsonValue;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;

// Settlements and predictions hold two accounts each, so the two values have to differ for a swap
// to be noticed.
const Bytes kOwner = sequence(32, 0x20);
const Bytes kOther = sequence(32, 0xe0);
const std::string kO = hexOf(kOwner);
const std::string kX = hexOf(kOther);

// ---- Plain enums -------------------------------------------------------

template <class E>
void checkPlainEnum(const std::vector<std::string>& jsonNames, const std::string& className) {
    // The position in jsonNames is the expected codec index, so callers must list the names in
    // index order. For each value the loop ties together index, JSON name, text form and
    // single-byte encoding, and afterwards two bytes outside the table are tried. The trace names
    // the enum, since all instantiations report the same source lines.
    SCOPED_TRACE(className);
    EXPECT_EQ(enumClassName<E>(), className);
    const auto all = values<E>();
    // Must hold before the loop, which uses one index for both lists. The ASSERT leaves only this
    // helper, so the caller still goes on to its next enum.
    ASSERT_EQ(all.size(), jsonNames.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const E value = all[i];
        // values() has to return the values in codec order without gaps. If an index were skipped,
        // this would fail from that value on.
        EXPECT_EQ(codecIndex(value), i);
        EXPECT_EQ(jsonName(value), jsonNames[i]);
        EXPECT_EQ(toJson(value), JsonValue(jsonNames[i]));
        // The identifier is the JSON name with a lower-case first letter.
        std::string id = jsonNames[i];
        // Works only for names that begin with an ASCII capital. "SupplyChain" gives
        // "supplyChain", because 'S' - 'A' + 'a' is 's'.
        id[0] = static_cast<char>(id[0] - 'A' + 'a');
        EXPECT_EQ(textForm(value), className + "." + id);
        const Bytes bytes = scale::encode<support::PlainEnumCodec<E>>(value);
        // A plain enum is its index in one byte and nothing else, so the cast limits this helper
        // to enums whose indices fit in a byte.
        EXPECT_EQ(bytes, Bytes{static_cast<std::uint8_t>(i)});
        EXPECT_EQ(support::PlainEnumCodec<E>::sizeHint(value), 1u);
        EXPECT_EQ(scale::decode<support::PlainEnumCodec<E>>(bytes), value);
    }
    // The first value is the index just past the table, for example 2 for PredictionOutcomeSide,
    // and the second is the largest byte. Both must be invalid, so an enum checked here can have
    // at most 255 values.
    for (const unsigned bad : {static_cast<unsigned>(all.size()), 255u}) {
        const Bytes bytes{static_cast<std::uint8_t>(bad)};
        // The message starts with the enum's class name and quotes the index in decimal. Records
        // and events that contain the enum pass this same text on.
        EXPECT_EQ(failureText([&] { scale::decode<support::PlainEnumCodec<E>>(bytes); }),
                  className + ": Invalid variant index: \"" + std::to_string(bad) + "\"");
    }
}

// The lists fix the order of the values as well as their names. Inserting a value in the middle
// would change the meaning of bytes that were already written, and it shows up here as a mismatch
// from that position on.
TEST(AiPredictionsEnums, EveryValueRoundTripsWithItsNameAndIndex) {
    checkPlainEnum<PredictionOutcomeSide>({"Yes", "No"}, "PredictionOutcomeSide");
    // SettlementOutcome has "Inconclusive" at index 2, as PredictionOutcome does, but the two
    // enums are separate: index 1 is "Incorrect" here and "Failed" there.
    checkPlainEnum<SettlementOutcome>({"Correct", "Incorrect", "Inconclusive", "Cancelled", "Fraudulent"},
                                      "SettlementOutcome");
    // Thirteen names, so 12 is the last valid byte and 13 the first invalid one, which the
    // out-of-range tests rely on.
    checkPlainEnum<PredictionDomain>({"Enterprise", "Finance", "Risk", "Market", "SupplyChain", "MediaEntertainment",
                                      "GamingVirtualEconomy", "AiBenchmark", "WeatherClimate", "CommunitySocial",
                                      "SportsEventsPermitted", "NuvEcosystem", "Other"},
                                     "PredictionDomain");
    checkPlainEnum<PredictionStatus>({"Open", "Validated", "Closed", "Expired"}, "PredictionStatus");
    checkPlainEnum<PredictionOutcome>({"Successful", "Failed", "Inconclusive"}, "PredictionOutcome");
    checkPlainEnum<SettlementStatus>(
        {"NotStarted", "OutcomeProposed", "DisputeWindowOpen", "Disputed", "Finalized", "Cancelled"},
        "SettlementStatus");
    checkPlainEnum<ModelStatus>({"Pending", "Approved", "Suspended", "Rejected"}, "ModelStatus");
    checkPlainEnum<DisputeReason>({"WrongOutcome", "InvalidSource", "SourceUnavailable", "AmbiguousPrediction",
                                   "MarketManipulation", "DuplicateOrFraudulentPrediction", "TechnicalError", "Other"},
                                  "DisputeReason");

    // Counting from Enterprise at 0, NuvEcosystem is at 11. This spot check uses a literal byte,
    // so it does not depend on the position in a list.
    EXPECT_EQ(scale::decode<PredictionDomainCodec>(Bytes{11}), PredictionDomain::nuvEcosystem);
    EXPECT_EQ(textForm(PredictionDomain::supplyChain), "PredictionDomain.supplyChain");
}

TEST(AiPredictionsEnums, ModuleErrorNamesInIndexOrder) {
    using pallet::Error;
    // The position in this list is the error's index, so the order matters as much as the
    // spelling. It runs from ModelNotFound at 0 to PredictionNotOpen at 75.
    const std::vector<std::string> names = {
        "ModelNotFound", "PredictionNotFound", "NotModelOwner", "InvalidConfidence", "PredictionExpired",
        "PredictionAlreadyValidated", "PredictionAlreadyClosed", "NotAuthorizedValidator", "InvalidMetadata",
        "InvalidModelHash", "InvalidPredictionHash", "InvalidCategoryCode", "ModelInactive", "Overflow",
        "TokenizationDisabled", "TransfersDisabled", "PredictionAlreadyTokenized", "PredictionTokenNotFound",
        "NotPredictionOwner", "NotPredictionTokenOwner", "TokenFrozen", "TokenBurned", "TokenNotTransferable",
        "TransferNotApproved", "CannotTransferToSelf", "StakingDisabled", "StakeAmountZero", "StakeBelowMinimum",
        "StakeNotFound", "InsufficientStake", "StakeLocked", "SettlementDisabled", "SettlementAlreadyStarted",
        "SettlementNotFound", "SettlementAlreadyFinalized", "SettlementNotFinalizable", "SettlementNotDisputable",
        "DisputeWindowClosed", "DisputeWindowStillOpen", "DisputeBondBelowMinimum", "InvalidSettlementEvidence",
        "OutcomeNotProposed", "CannotDisputeFinalizedSettlement", "NotAuthorizedSettlementProposer",
        "SettlementEconomicsDisabled", "SettlementNotFinalized", "SettlementAlreadyClaimed",
        "SettlementClaimNotAvailable", "DisputeNotFound", "DisputeAlreadyResolved", "MarketEconomicsDisabled",
        "MarketAlreadyLocked", "MarketStakeAmountZero", "MarketStakeNotFound", "MarketStakeSideMismatch",
        "MarketUnstakeDisabled", "MarketPayoutAlreadyClaimed", "MarketPayoutNotAvailable", "MarketNoWinningStake",
        "MarketLosingSideCannotClaim", "MarketFeeBpsTooHigh", "InvalidMarketOutcome", "NotPermitted",
        "ModelRegistrationDisabled", "PublicModelRegistrationDisabled", "PredictionSubmissionDisabled",
        "MarketCreationDisabled", "ModelNotApproved", "ModelSuspended", "ModelRejected", "NotAuthorizedModelAdmin",
        "NotAuthorizedModelSubmitter", "ModelOwnerIndexFull", "PredictionModelIndexFull", "TooManyActivePredictions",
        "PredictionNotOpen",
    };
    checkPlainEnum<Error>(names, "Error");
    // How the engine names a module error of this pallet: by its first error byte.
    EXPECT_EQ(jsonName(*fromCodecIndex<Error>(27)), "StakeBelowMinimum");
    // A literal index near the end of the list. A name lost or added anywhere before it would
    // shift it away from 72.
    EXPECT_EQ(jsonName(*fromCodecIndex<Error>(72)), "ModelOwnerIndexFull");
    // The 76 names use the indices 0 to 75. For an index past them the lookup returns an empty
    // optional instead of throwing, so callers have to test the result before they dereference it.
    EXPECT_FALSE(fromCodecIndex<Error>(76).has_value());
    EXPECT_EQ(textForm(Error::modelNotFound), "Error.modelNotFound");
}

// ---- Records ------------------------------------------------------------

// Encode, size, JSON and decode of one record, checked against bytes spelled out
// field by field.
template <class R>
void checkRecord(const R& record, const std::string& hex, const JsonValue& json) {
    using Codec = typename R::Codec;
    // The record is encoded once and those bytes serve all later steps. They are compared with the
    // hand-written hex first, so the decode that follows works on bytes whose layout has been
    // checked independently.
    const Bytes bytes = record.encode();
    EXPECT_EQ(hexOf(bytes), hex);
    // The hint must equal the encoded length, including option tags, length prefixes and any
    // optional contents that are present.
    EXPECT_EQ(Codec::sizeHint(record), bytes.size());
    EXPECT_EQ(record.toJson(), json);
    scale::Input in(bytes);
    const R decoded = Codec::decode(in);
    // Decoding has to use up every byte. Bytes left over would mean that the reader stops before
    // the writer's last field.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(decoded, record);
    // Equal records must hash alike even though one was built from fields and the other from
    // bytes.
    EXPECT_EQ(decoded.hash(), record.hash());
    // A record is never returned partly filled.
    if (!bytes.empty()) {
        // Dropping just the last byte is the hardest cut to notice, since every field but the last
        // is complete. The guard around this line keeps size() - 1 from wrapping to a huge value
        // for an empty encoding.
        EXPECT_THROW(scale::decode<Codec>(ByteView(bytes.data(), bytes.size() - 1)), InputExhaustedError);
    }
}

TEST(AiPredictionsRecords, ModelRecords) {
    {
        SCOPED_TRACE("AiModel with update block");
        // 4000000000 is above 2^31 but fits in a u32, so a signed 32-bit reading would turn it
        // negative.
        const AiModel model{kOwner, fromHex("0xdeadbeef"), toBytes("ipfs://m"), 12, 4000000000u, true};
        // The two byte lists have a compact length in front, which for short lists is the length
        // times four: 4 bytes give 10 and the 8 characters of the address give 20. The owner has a
        // fixed 32 bytes and no prefix. The 01 after the first block number is the option tag of
        // updatedAt, and the last 01 is the active flag.
        checkRecord(model, kO + "10deadbeef" "20697066733a2f2f6d" + u32(12) + "01" + u32(4000000000u) + "01",
                    JsonValue::object({{"owner", JsonValue::bytes(kOwner)},
                                       {"modelHash", JsonValue::list({0xde, 0xad, 0xbe, 0xef})},
                                       {"metadataUri", JsonValue::bytes(toBytes("ipfs://m"))},
                                       {"registeredAt", 12},
                                       {"updatedAt", 4000000000u},
                                       {"active", true}}));
    }
    {
        SCOPED_TRACE("AiModel empty");
        // Every variable part is at its smallest. Each empty list is still written as a length
        // byte 00, so the record takes 32 + 1 + 1 + 4 + 1 + 1 = 40 bytes.
        const AiModel model{kOwner, {}, {}, 0, std::nullopt, false};
        // In JSON an empty byte list is an empty list while an absent option is null, although
        // both are a single 00 in the bytes.
        checkRecord(model, kO + "0000" + u32(0) + "00" "00",
                    JsonValue::object({{"owner", JsonValue::bytes(kOwner)},
                                       {"modelHash", JsonValue::List{}},
                                       {"metadataUri", JsonValue::List{}},
                                       {"registeredAt", 0},
                                       {"updatedAt", nullptr},
                                       {"active", false}}));
    }
    {
        SCOPED_TRACE("ModelGovernance without submitter");
        // Without a submitter the size is 1 for the status, 1 for the option tag and 4 for the
        // block number.
        const ModelGovernance governance{ModelStatus::pending, std::nullopt, 7};
        checkRecord(governance, "00" "00" + u32(7),
                    JsonValue::object({{"status", "Pending"}, {"authorizedSubmitter", nullptr}, {"updatedAt", 7}}));
        EXPECT_EQ(governance.encode().size(), 6u);
    }
    {
        SCOPED_TRACE("ModelGovernance with submitter");
        // Suspended is index 2. The account adds 32 bytes to the 6 of the previous case, which
        // gives 38.
        const ModelGovernance governance{ModelStatus::suspended, kOther, 8};
        checkRecord(governance, "02" "01" + kX + u32(8),
                    JsonValue::object({{"status", "Suspended"},
                                       {"authorizedSubmitter", JsonValue::bytes(kOther)},
                                       {"updatedAt", 8}}));
        EXPECT_EQ(governance.encode().size(), 38u);
    }
    {
        SCOPED_TRACE("ModelStats");
        // Sets all eight bytes to ff, the largest counter a u64 can hold. It also shows that the
        // JSON keeps the full value.
        const BigInt max64 = pow2(64) - 1;
        // The five counters all have the same width, so only distinct values can reveal a wrong
        // order. The last one, 2^32, is zero in its low four bytes and would read as 0 if it were
        // cut to 32 bits.
        const ModelStats stats{max64, 1, 2, 3, pow2(32)};
        checkRecord(stats, u64(max64) + u64(1) + u64(2) + u64(3) + u64(pow2(32)),
                    JsonValue::object({{"totalPredictions", max64},
                                       {"validatedPredictions", BigInt(1)},
                                       {"successfulPredictions", BigInt(2)},
                                       {"failedPredictions", BigInt(3)},
                                       {"inconclusivePredictions", pow2(32)}}));
        EXPECT_EQ(stats.encode().size(), 40u);
    }
}

TEST(AiPredictionsRecords, PredictionAndToken) {
    // Every option is filled and several numbers are at their limit. Designated initializers must
    // follow the order in which the members are declared, so moving a member means changing this
    // list too. The cases below reuse this value, which is why it is built outside their blocks.
    const Prediction full{.modelId = pow2(40),
                          .submitter = kOwner,
                          .domain = PredictionDomain::sportsEventsPermitted,
                          .categoryCode = toBytes("FX"),
                          .predictionHash = Bytes(32, 0xab),
                          .metadataUri = {},
                          .confidence = 255,
                          .createdAt = 100,
                          .expiresAt = 0xffffffffu,
                          .status = PredictionStatus::validated,
                          .outcome = PredictionOutcome::inconclusive,
                          .validator = kOther,
                          .validatedAt = 150};
    {
        SCOPED_TRACE("Prediction, every option present");
        // The category "FX" is written as 08 for its length of 2, then 46 and 58. The hash gets a
        // prefix of its own, 80 for 32 bytes, unlike the submitter, because it is a list of
        // variable length. The empty address is a lone 00 and the confidence 255 a single ff. In
        // "0102", 01 is the option tag and 02 is inconclusive.
        checkRecord(full,
                    u64(pow2(40)) + kO + "0a" "084658" "80" + repeat("ab", 32) + "00" "ff" + u32(100) + "ffffffff" +
                        "01" "0102" "01" + kX + "01" + u32(150),
                    JsonValue::object({{"modelId", pow2(40)},
                                       {"submitter", JsonValue::bytes(kOwner)},
                                       {"domain", "SportsEventsPermitted"},
                                       {"categoryCode", JsonValue::list({70, 88})},
                                       {"predictionHash", JsonValue::bytes(Bytes(32, 0xab))},
                                       {"metadataUri", JsonValue::List{}},
                                       {"confidence", 255},
                                       {"createdAt", 100},
                                       {"expiresAt", 0xffffffffu},
                                       {"status", "Validated"},
                                       {"outcome", "Inconclusive"},
                                       {"validator", JsonValue::bytes(kOther)},
                                       {"validatedAt", 150}}));
    }
    {
        SCOPED_TRACE("Prediction, open");
        // Starts from a copy of the full record and clears only what an open prediction lacks, so
        // the earlier fields keep their known layout.
        Prediction open = full;
        open.status = PredictionStatus::open;
        open.outcome = std::nullopt;
        open.validator = std::nullopt;
        open.validatedAt = std::nullopt;
        const Bytes bytes = open.encode();
        EXPECT_EQ(hexOf(bytes).substr(hexOf(bytes).size() - 8), "00000000");  // status, then three absent options
        // The JSON is taken from the decoded record, not from the original, so the three nulls
        // also show that absent options survive the trip through bytes.
        const JsonValue json = scale::decode<PredictionCodec>(bytes).toJson();
        EXPECT_EQ(json.at("outcome"), JsonValue(nullptr));
        EXPECT_EQ(json.at("validator"), JsonValue(nullptr));
        EXPECT_EQ(json.at("validatedAt"), JsonValue(nullptr));
    }
    {
        SCOPED_TRACE("Prediction, enum byte out of range");
        // Begins with a valid encoding, so the one byte changed below is the only possible cause
        // of the failure.
        Bytes bytes = full.encode();
        // The model id takes 8 bytes and the submitter 32, which puts the domain at offset 40. Any
        // change to the fields before it moves this offset.
        bytes[8 + 32] = 13;  // the domain
        // The error names the enum that failed and not the record around it, so the text alone
        // does not say which record was being decoded.
        EXPECT_EQ(failureText([&] { scale::decode<PredictionCodec>(bytes); }),
                  "PredictionDomain: Invalid variant index: \"13\"");
    }
    {
        SCOPED_TRACE("PredictionToken");
        // The three flags at the end alternate, so swapping two neighbours would change the bytes.
        const PredictionToken token{pow2(64) - 1, kOwner, toBytes("t"), 5, std::nullopt, true, false, true};
        // "0474" is a one-character list: the length 1 times four, then 't', which is 0x74 and
        // appears as 116 in the JSON. The 00 after the block number is the absent updatedAt.
        checkRecord(token, repeat("ff", 8) + kO + "0474" + u32(5) + "00" "01" "00" "01",
                    JsonValue::object({{"predictionId", pow2(64) - 1},
                                       {"owner", JsonValue::bytes(kOwner)},
                                       {"metadataUri", JsonValue::list({116})},
                                       {"createdAt", 5},
                                       {"updatedAt", nullptr},
                                       {"transferable", true},
                                       {"frozen", false},
                                       {"burned", true}}));
    }
}

TEST(AiPredictionsRecords, SettlementStakeClaimAndAccounting) {
    // Used for amounts in the blocks below. All sixteen bytes are set, so a field cut to 64 bits,
    // or one that borrows a byte from its neighbour, shows up.
    const BigInt max128 = pow2(128) - 1;
    {
        SCOPED_TRACE("PredictionTokenSettlement, nothing proposed");
        // Eight options in a row are absent, and each still costs one tag byte. The size is
        // therefore 8 + 1 + 8 + 16 + 4 = 37, the smallest this record can have.
        const PredictionTokenSettlement settlement{.tokenId = 3,
                                                   .status = SettlementStatus::notStarted,
                                                   .proposedOutcome = std::nullopt,
                                                   .finalOutcome = std::nullopt,
                                                   .proposedBy = std::nullopt,
                                                   .finalizedBy = std::nullopt,
                                                   .proposedAt = std::nullopt,
                                                   .disputeUntil = std::nullopt,
                                                   .finalizedAt = std::nullopt,
                                                   .evidenceUri = std::nullopt,
                                                   .totalStakeAtFinalization = 0,
                                                   .disputeCount = 0};
        // repeat("00", 8) covers the option tags from proposedOutcome to evidenceUri. Since most
        // bytes are zero, the layout itself is checked more sharply by the finalized case that
        // follows.
        checkRecord(settlement, u64(3) + "00" + repeat("00", 8) + u128(0) + u32(0),
                    JsonValue::object({{"tokenId", BigInt(3)},
                                       {"status", "NotStarted"},
                                       {"proposedOutcome", nullptr},
                                       {"finalOutcome", nullptr},
                                       {"proposedBy", nullptr},
                                       {"finalizedBy", nullptr},
                                       {"proposedAt", nullptr},
                                       {"disputeUntil", nullptr},
                                       {"finalizedAt", nullptr},
                                       {"evidenceUri", nullptr},
                                       {"totalStakeAtFinalization", BigInt(0)},
                                       {"disputeCount", 0}}));
        EXPECT_EQ(settlement.encode().size(), 37u);
    }
    {
        SCOPED_TRACE("PredictionTokenSettlement, finalized");
        // The two outcomes, the two accounts and the three block numbers all differ, so exchanging
        // any neighbours of the same type changes the bytes. The evidence address is present but
        // empty, which is not the same as absent.
        const PredictionTokenSettlement settlement{.tokenId = 3,
                                                   .status = SettlementStatus::finalized,
                                                   .proposedOutcome = SettlementOutcome::incorrect,
                                                   .finalOutcome = SettlementOutcome::fraudulent,
                                                   .proposedBy = kOwner,
                                                   .finalizedBy = kOther,
                                                   .proposedAt = 10,
                                                   .disputeUntil = 20,
                                                   .finalizedAt = 30,
                                                   .evidenceUri = Bytes{},
                                                   .totalStakeAtFinalization = max128,
                                                   .disputeCount = 2};
        // Each option is a tag 01 followed by its value: "0104" is a final outcome of fraudulent,
        // index 4. The status byte 04 in front is a different enum, where 4 means finalized.
        // "0100" near the end is a present address with length 0.
        checkRecord(settlement,
                    u64(3) + "04" "0101" "0104" "01" + kO + "01" + kX + "01" + u32(10) + "01" + u32(20) + "01" +
                        u32(30) + "0100" + u128(max128) + u32(2),
                    JsonValue::object({{"tokenId", BigInt(3)},
                                       {"status", "Finalized"},
                                       {"proposedOutcome", "Incorrect"},
                                       {"finalOutcome", "Fraudulent"},
                                       {"proposedBy", JsonValue::bytes(kOwner)},
                                       {"finalizedBy", JsonValue::bytes(kOther)},
                                       {"proposedAt", 10},
                                       {"disputeUntil", 20},
                                       {"finalizedAt", 30},
                                       {"evidenceUri", JsonValue::List{}},
                                       {"totalStakeAtFinalization", max128},
                                       {"disputeCount", 2}}));
    }
    {
        SCOPED_TRACE("PredictionSideStake");
        // One byte for the side, 16 for the amount, 4 for the block number and 1 for the absent
        // option make 22 bytes.
        const PredictionSideStake stake{PredictionOutcomeSide::no, nuvUnits(1), 9, std::nullopt};
        checkRecord(stake, "01" + u128(nuvUnits(1)) + u32(9) + "00",
                    JsonValue::object(
                        {{"side", "No"}, {"amount", nuvUnits(1)}, {"stakedAt", 9}, {"updatedAt", nullptr}}));
        EXPECT_EQ(stake.encode().size(), 22u);
        // The same layout with the option present: its tag becomes 01 and a u32 follows, so the
        // size grows by exactly 4 to 26.
        const PredictionSideStake updated{PredictionOutcomeSide::yes, max128, 9, 11};
        checkRecord(updated, "00" + u128(max128) + u32(9) + "01" + u32(11),
                    JsonValue::object({{"side", "Yes"}, {"amount", max128}, {"stakedAt", 9}, {"updatedAt", 11}}));
        EXPECT_EQ(updated.encode().size(), 26u);
    }
    {
        SCOPED_TRACE("PredictionSidePayoutClaim");
        // The block number comes first, then three amounts of equal width. They are a middle
        // value, the maximum and zero, so any mix-up between them is visible.
        const PredictionSidePayoutClaim claim{44, nuvUnits(2), max128, 0};
        checkRecord(claim, u32(44) + u128(nuvUnits(2)) + u128(max128) + u128(0),
                    JsonValue::object({{"claimedAt", 44},
                                       {"stakeReturned", nuvUnits(2)},
                                       {"rewardPaid", max128},
                                       {"slashed", BigInt(0)}}));
        // 4 + 3 * 16 = 52. The record has no options or lists, so its size never depends on its
        // values.
        EXPECT_EQ(claim.encode().size(), 52u);
    }
    {
        SCOPED_TRACE("PredictionMarketAccounting");
        // The five totals have the same type, and only their different values tell them apart. The
        // accounting event carries the same totals in the same order after its token id.
        const PredictionMarketAccounting accounting{1, 2, 3, 4, max128};
        checkRecord(accounting, u128(1) + u128(2) + u128(3) + u128(4) + u128(max128),
                    JsonValue::object({{"feesCollected", BigInt(1)},
                                       {"remaindersCollected", BigInt(2)},
                                       {"totalPaid", BigInt(3)},
                                       {"totalRefunded", BigInt(4)},
                                       {"totalSlashed", max128}}));
        EXPECT_EQ(accounting.encode().size(), 80u);
    }
}

TEST(AiPredictionsRecords, ConfigurationRecords) {
    {
        SCOPED_TRACE("ModelOnboardingSettings");
        // The flags are the reverse of those in the event test, so between the two each flag is
        // seen both true and false. The limit is the largest u32.
        const ModelOnboardingSettings settings{false, true, false, true, false, 0xffffffffu};
        checkRecord(settings, "0001000100ffffffff",
                    JsonValue::object({{"modelRegistrationEnabled", false},
                                       {"predictionSubmissionEnabled", true},
                                       {"marketCreationEnabled", false},
                                       {"publicModelRegistrationEnabled", true},
                                       {"requireModelApproval", false},
                                       {"maxActivePredictionsPerModel", 0xffffffffu}}));
        // Any non-zero bool byte reads as true.
        const auto loose = scale::decode<ModelOnboardingSettingsCodec>(fromHex("020001000520000000"));
        // The bytes 02 and 05 stand for the first and the last flag and both read as true.
        // 20000000 is 32 in little-endian order, which shows that the flags took one byte each.
        EXPECT_EQ(loose, (ModelOnboardingSettings{true, false, true, false, true, 32}));
        // Written again, 02 and 05 become 01 while the limit keeps its bytes, so two different
        // inputs can lead to the same encoding.
        EXPECT_EQ(hexOf(loose.encode()), "010001000120000000");
    }
    {
        SCOPED_TRACE("TokenizationSettings");
        // The two flags differ, so exchanging them would give 0001 and fail.
        checkRecord(TokenizationSettings{true, false}, "0100",
                    JsonValue::object({{"tokenizationEnabled", true}, {"transfersEnabled", false}}));
    }
    {
        SCOPED_TRACE("StakingSettings");
        // 10 * 10^18 lies between 2^63 and 2^64, so a signed 64-bit step anywhere on the way would
        // spoil the amount.
        checkRecord(StakingSettings{true, nuvUnits(10)}, "01" + u128(nuvUnits(10)),
                    JsonValue::object({{"stakingEnabled", true}, {"minStake", nuvUnits(10)}}));
        // A zero amount still takes its full 16 bytes, so the default has the same size as any
        // other value: 1 + 16 = 17.
        EXPECT_EQ(StakingSettings::defaultValue().encode().size(), 17u);
    }
    {
        SCOPED_TRACE("SettlementSettings");
        // 14400 is 0x3840 and is written as 40380000. It sits between a flag and a u128, so a
        // wrong width would also shift the bond.
        checkRecord(SettlementSettings{true, 14400, nuvUnits(1)}, "01" + u32(14400) + u128(nuvUnits(1)),
                    JsonValue::object({{"settlementEnabled", true},
                                       {"disputeWindowBlocks", 14400},
                                       {"minDisputeBond", nuvUnits(1)}}));
        // 1 + 4 + 16 = 21, again the same for every value because no field varies in length.
        EXPECT_EQ(SettlementSettings::defaultValue().encode().size(), 21u);
    }
    {
        SCOPED_TRACE("SettlementEconomicsSettings");
        // Only the first flag is off, so moving it to another place changes the bytes.
        checkRecord(SettlementEconomicsSettings{false, true, true}, "000101",
                    JsonValue::object(
                        {{"economicsEnabled", false}, {"slashIncorrect", true}, {"slashFraudulent", true}}));
    }
    {
        SCOPED_TRACE("PredictionMarketEconomicsSettings");
        // The fee is a u16 between flags: 250 is written as fa00, and the final 00 is the treasury
        // flag. The record takes 6 bytes in all.
        checkRecord(PredictionMarketEconomicsSettings{true, true, true, 250, false}, "010101fa0000",
                    JsonValue::object({{"marketEnabled", true},
                                       {"allowUnstakeBeforeSettlement", true},
                                       {"feesEnabled", true},
                                       {"feeBps", 250},
                                       {"treasuryEnabled", false}}));
    }
}

TEST(AiPredictionsRecords, DefaultsOfItemsNeverWritten) {
    // An item that was never written reads as its default, so these values decide what a reader
    // sees before any configuration exists. The onboarding default is not all zero: three switches
    // are on, approval is required, public registration is off and the limit is 32.
    EXPECT_EQ(ModelOnboardingSettings::defaultValue(), (ModelOnboardingSettings{true, true, true, false, true, 32}));
    EXPECT_EQ(TokenizationSettings::defaultValue(), (TokenizationSettings{false, false}));
    EXPECT_EQ(StakingSettings::defaultValue(), (StakingSettings{false, 0}));
    EXPECT_EQ(SettlementSettings::defaultValue(), (SettlementSettings{false, 0, 0}));
    EXPECT_EQ(SettlementEconomicsSettings::defaultValue(), (SettlementEconomicsSettings{false, false, false}));
    // Unstaking before settlement and the treasury are on by default while the market itself and
    // its fees are off. Filling this record with zeros would therefore give the wrong default.
    EXPECT_EQ(PredictionMarketEconomicsSettings::defaultValue(),
              (PredictionMarketEconomicsSettings{false, true, false, 0, true}));
    // All five totals start at zero, so accounting that was never written counts as empty and not
    // as an error.
    EXPECT_EQ(PredictionMarketAccounting::defaultValue(), (PredictionMarketAccounting{0, 0, 0, 0, 0}));
}

TEST(AiPredictionsRecords, BytesAfterTheRecordAreIgnored) {
    // Two flags make up the whole record, and ee is one extra byte that belongs to nothing.
    const Bytes bytes = fromHex("0100ee");
    scale::Input in(bytes);
    EXPECT_EQ(TokenizationSettingsCodec::decode(in), (TokenizationSettings{true, false}));
    // The codec stops after its own two bytes and leaves the third unread, so records can be read
    // one after another from the same input. A caller that expects nothing more has to check for
    // leftovers itself.
    EXPECT_EQ(in.remaining(), 1u);
}

}  // namespace

}  // namespace ai_predictions_records_test
