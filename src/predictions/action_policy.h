#pragma once
// Three pure decisions between a call intent and its signing. None reads the
// chain; they decide on views the caller has just read.
//
// - Phase6bActionPolicy: may this build send the intent at all (participant
//   actions only, and only on a runtime that matches the approved bindings).
// - Phase6bActionPreflight: would the pallet still accept the call, judged on
//   the configuration and the objects read at the latest finalized block; the
//   first reason why not. The guarded action path runs it right before
//   signing, so nothing is signed on stale state.
// - Phase6bLifecyclePolicy: the same rules for the screens' buttons.
//
// Values are compared as the views' texts: status and outcome names, SS58
// addresses, and the intent's public arguments by key.

#include "predictions/call_factory.h"
#include "predictions/compatibility.h"
#include "predictions/views.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

struct Phase6bActionAssessment {
    bool allowed = false;
    std::vector<std::string> reasons;  // in the order the checks ran
    bool operator==(const Phase6bActionAssessment&) const = default;
};

class Phase6bActionPolicy {
public:
    static Phase6bActionAssessment assess(const Phase6bCallIntent& intent, bool runtimeMatches);
    // The same with the gate's verdict: the runtime matches only when it is
    // compatible and participant signing is enabled (a legacy runtime the gate
    // finds structurally compatible but never lets sign does not match).
    static Phase6bActionAssessment assess(const Phase6bCallIntent& intent,
                                          const RuntimeCompatibilityResult& compatibility);
};

// The caller loads only what the call needs, all at one finalized block; a
// view left out counts as absent.
class Phase6bActionPreflight {
public:
    // The reason a stake on the side opposite to the signer's side stake is
    // refused (the chain would refuse it after charging the fee).
    static constexpr std::string_view kOtherSideHeld = "the signer already holds a position on the other side.";

    // The first reason the pallet would refuse the call, or none. A call the
    // preflight has no rule for is refused as well.
    static std::optional<std::string> blockingReason(const Phase6bChainConfiguration& configuration,
                                                     std::int64_t finalizedBlockNumber,
                                                     const Phase6bCallIntent& intent,
                                                     const std::optional<Phase6bMarket>& market,
                                                     const std::optional<Phase6bModel>& model,
                                                     const std::optional<Phase6bPosition>& position,
                                                     const std::optional<Phase6bPrediction>& prediction,
                                                     std::string_view signerAddress);

    // StateError "Fresh chain preflight blocked <call path>: <reason>" when
    // blockingReason gives one.
    static void ensureAllowed(const Phase6bChainConfiguration& configuration, std::int64_t finalizedBlockNumber,
                              const Phase6bCallIntent& intent, const std::optional<Phase6bMarket>& market,
                              const std::optional<Phase6bModel>& model,
                              const std::optional<Phase6bPosition>& position,
                              const std::optional<Phase6bPrediction>& prediction, std::string_view signerAddress);
};

// Why a market takes no stake (and gives none back before settlement).
enum class Phase6bStakingBlock { stakingOff, settled, burned, frozen, locked };

// Why a position's stake cannot be taken back: the market takes no stake
// (stakingBlock says why), unstaking before settlement is switched off, the
// signer holds no position there, or it holds nothing.
enum class Phase6bUnstakeBlock { marketClosed, unstakingOff, noPosition, nothingStaked };

class Phase6bLifecyclePolicy {
public:
    // The first reason the market takes no stake; none when it takes one.
    static std::optional<Phase6bStakingBlock> stakingBlock(const Phase6bChainConfiguration& configuration,
                                                          const Phase6bMarket& market);
    // No stakingBlock.
    static bool canStake(const Phase6bChainConfiguration& configuration, const Phase6bMarket& market);
    // A side stake of the position on a side other than `side`. A position of
    // a payout claim alone holds no side.
    static bool holdsOtherSide(const std::optional<Phase6bPosition>& position, std::string_view side);
    // canStake, and the signer holds no side stake on the other side (the
    // chain refuses that, after charging the fee). `side` is "Yes" or "No".
    static bool canStakeSide(const Phase6bChainConfiguration& configuration, const Phase6bMarket& market,
                             const std::optional<Phase6bPosition>& position, std::string_view side);
    // The first reason the position's stake cannot be taken back; none when it can.
    static std::optional<Phase6bUnstakeBlock> unstakeBlock(const Phase6bChainConfiguration& configuration,
                                                          const Phase6bMarket& market,
                                                          const std::optional<Phase6bPosition>& position);
    // No unstakeBlock.
    static bool canUnstake(const Phase6bChainConfiguration& configuration, const Phase6bMarket& market,
                           const std::optional<Phase6bPosition>& position);
    static bool canClaim(const Phase6bMarket& market, const std::optional<Phase6bPosition>& position);
    static bool canTokenize(const Phase6bChainConfiguration& configuration, const Phase6bModel& model,
                            const Phase6bPrediction& prediction, std::string_view signer);
};

namespace detail {

// The public argument under `key` as a big integer: an integer as it is, a
// text parsed (decimal, optionally signed, or "0x" hex); none otherwise.
std::optional<BigInt> argumentBigInt(const Phase6bCallIntent& intent, std::string_view key);

}  // namespace detail

}  // namespace nuv::predictions
