#pragma once
// The engine's only reader of prediction-market state. It keeps no cache and
// no state between calls: every call reads storage again through the chain
// bindings' AiPredictions readers.
//
//   Phase6bChainRepository repository(api);            // per refresh, preflight or verification
//   auto models = co_await repository.loadModels(0);   // ids 0..24, latest state
//   auto market = co_await repository.loadMarket(7, finalizedHash);
//
// Pages read the node's latest state; the single loaders and the
// configuration read at the block hash given (32 bytes; none: the latest).
// Nothing is caught here: a failed request, an undecodable value, an invalid
// address or a counter out of range fails the whole load, and the caller gets
// no partial page. Where several reads run at once, the first in reading
// order that failed is the one reported.
//
// The repository copies the readers it needs into every load, so it may be
// dropped while loads run; the loads then need only the RPC client (a load
// whose client is gone fails with the client's own error).

#include "nuv/nuv.h"
#include "predictions/views.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::predictions {

// The largest id counter the wallet pages through (2^31 - 1).
inline constexpr std::int64_t kPhase6bSafeCounterMax = 2147483647;

class Phase6bChainRepository {
public:
    explicit Phase6bChainRepository(const Nuv& api) : ai_(api.queries.aiPredictions) {}

    // Pages of 25 ids from `offset`, up to the pallet's next-id counter. A
    // negative offset fails with ArgumentError ("offset") before any read; a
    // counter above 2^31 - 1 with StateError "Runtime counter is outside the
    // safe wallet range.".
    QCoro::Task<Phase6bPage<Phase6bModel>> loadModels(std::int64_t offset) const;
    QCoro::Task<Phase6bPage<Phase6bPrediction>> loadPredictions(std::int64_t offset) const;
    QCoro::Task<Phase6bPage<Phase6bMarket>> loadMarkets(std::int64_t offset) const;
    // The account's positions on the markets of one page of token ids: a
    // bounded scan whose page is complete only when it reached the counter.
    // `account` is SS58 text, taken as given (not trimmed).
    QCoro::Task<Phase6bPage<Phase6bPosition>> loadPositions(std::string account, std::int64_t offset) const;

    // Single objects; nothing when the pallet holds no record. Ids outside
    // 0 to 2^64 - 1 fail before anything is read.
    QCoro::Task<std::optional<Phase6bModel>> loadModel(BigInt id, chain::BlockHashArg at) const;
    QCoro::Task<std::optional<Phase6bPrediction>> loadPrediction(BigInt id, chain::BlockHashArg at) const;
    QCoro::Task<std::optional<Phase6bMarket>> loadMarket(BigInt tokenId, chain::BlockHashArg at = std::nullopt) const;
    // `account` is trimmed; the view carries the trimmed text.
    QCoro::Task<std::optional<Phase6bPosition>> loadPosition(std::string account, chain::BlockHashArg at,
                                                             BigInt tokenId) const;

    // The pallet's settings (the bindings' defaults where none are stored)
    // and, for a non-blank account, whether it is an authorized validator.
    QCoro::Task<Phase6bChainConfiguration> loadConfiguration(std::optional<std::string> account,
                                                             chain::BlockHashArg at) const;
    // AuthorizedValidators of the trimmed address; false when absent.
    QCoro::Task<bool> isAuthorizedValidator(std::string address, chain::BlockHashArg at) const;

private:
    pallets::ai_predictions::Queries ai_;
};

namespace detail {

// The ids from offset up to, not including, min(offset + 25, total).
std::vector<BigInt> idPage(std::int64_t offset, std::int64_t total);
// The counter as a plain integer, or StateError when outside 0 to 2^31 - 1.
std::int64_t safeCount(const BigInt& counter);

}  // namespace detail

}  // namespace nuv::predictions
