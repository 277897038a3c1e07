/*
 * Turns prediction pallet storage into wallet views, as a page of ids or as a single object. A
 * page load checks its offset, reads the next-id counter, bounds it, lists the page's ids and
 * builds one view at a time. A single load checks the id first and stops with nothing when the
 * main record is absent. The loads are free coroutines that take the readers and their arguments
 * by value, so a load keeps what it needs in its own frame while it waits. The repository's
 * methods hold no logic and just choose the counter, reader and builder to run.
 */
#include "predictions/repository.h"

#include "base/errors.h"
#include "platform/crypto/ss58.h"
#include "predictions/view_builders.h"
#include "scale/bigint.h"
#include "wallet/text.h"

#include <algorithm>
#include <utility>

namespace nuv::predictions {

namespace {

using Queries = pallets::ai_predictions::Queries;
using chain::BlockHashArg;
using storage::MultiKeyAnswer;
namespace aip = types::pallet_ai_predictions;

// Attached to a positions page that stopped short of the counter, so that an empty list is not
// taken to mean the account has no positions.
constexpr const char* kPositionsNote =
    "Only this bounded token page has been reconciled. Load more to complete the account scan.";
// Applies to each storage read separately. A page makes many reads, so its total time can be a
// multiple of this.
constexpr auto kTimeout = chain::kNodeRequestTimeout;

// Just the lower bound is checked here. An offset past the counter is valid input and gives an
// empty page through idPage.
void validatePage(std::int64_t offset) {
    if (offset < 0) throw ArgumentError("offset", "Must not be negative.", std::to_string(offset));
}

// A u64 storage key from the caller, checked before it is encoded.
void checkId(const char* name, const BigInt& id) {
    // The sign is tested first so that a negative id is reported as an ArgumentError, while 2^64
    // and above give the RangeError below.
    if (id < 0) throw ArgumentError(name, "Must not be negative.", id.str());
    if (!scale::fitsUnsigned(id, 64)) {
        throw RangeError(name, "Must be at most 18446744073709551615.", id.str());
    }
}

// Copies the decoded account id into owned bytes, because the decoded address is local to this
// call. Decoder errors pass straight to the caller.
Bytes accountIdOf(std::string_view address) {
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// Returns an owning string, so the result does not depend on the lifetime of the text passed in.
std::string trimmed(std::string_view text) {
    return std::string(wallet::trimWhitespace(text));
}

// Starts its four reads before awaiting the first, so they overlap instead of costing four round
// trips in a row. The order of the awaits decides which error is reported if several reads fail. A
// block hash in `at` pins the four to the same block as the record the caller read.
QCoro::Task<Phase6bModel> buildModel(Queries ai, BigInt id, aip::AiModel record, BlockHashArg at) {
    auto governance = ai.modelGovernanceById(id, at, kTimeout);
    auto stats = ai.modelStatsById(id, at, kTimeout);
    auto active = ai.activePredictionCountByModel(id, at, kTimeout);
    auto predictionIds = ai.predictionIdsByModel(id, at, kTimeout);
    const auto governanceRecord = co_await governance;
    const auto statsRecord = co_await stats;
    const std::uint32_t activeCount = co_await active;
    std::vector<BigInt> ids = co_await predictionIds;
    co_return modelView(id, record, governanceRecord, statsRecord, activeCount, std::move(ids));
}

// Same pattern with five overlapping reads. The token record comes from the caller, which has
// already established that the market exists, so it is not read again here.
QCoro::Task<Phase6bMarket> buildMarket(Queries ai, BigInt tokenId, aip::PredictionToken token, BlockHashArg at) {
    auto yes = ai.predictionTokenSideTotals(tokenId, aip::PredictionOutcomeSide::yes, at, kTimeout);
    auto no = ai.predictionTokenSideTotals(tokenId, aip::PredictionOutcomeSide::no, at, kTimeout);
    auto settlement = ai.predictionTokenSettlements(tokenId, at, kTimeout);
    auto locked = ai.predictionTokenMarketLocked(tokenId, at, kTimeout);
    auto accounting = ai.predictionTokenMarketAccounting(tokenId, at, kTimeout);
    const BigInt yesTotal = co_await yes;
    const BigInt noTotal = co_await no;
    const auto settlementRecord = co_await settlement;
    const bool isLocked = co_await locked;
    const aip::PredictionMarketAccounting accountingRecord = co_await accounting;
    co_return marketView(tokenId, token, yesTotal, noTotal, settlementRecord, isLocked, accountingRecord);
}

// The account comes in two forms: the bytes key the storage maps, and the text goes into the view
// unchanged. The token is read alongside the stake and claim, which saves a round trip when the
// market exists.
QCoro::Task<std::optional<Phase6bPosition>> buildPosition(Queries ai, Bytes accountId, std::string account,
                                                          BigInt tokenId, BlockHashArg at) {
    auto token = ai.predictionTokens(tokenId, at, kTimeout);
    auto stake = ai.predictionTokenSideStakes(tokenId, accountId, at, kTimeout);
    auto claim = ai.predictionTokenSidePayoutClaims(tokenId, accountId, at, kTimeout);
    const auto tokenRecord = co_await token;
    const auto stakeRecord = co_await stake;
    const auto claimRecord = co_await claim;
    // Tested after the three awaits, so no read is still running when the task ends. The token
    // alone decides whether there is a position view; the stake and claim results are passed on as
    // they were read.
    if (!tokenRecord) co_return std::nullopt;
    co_return positionView(tokenId, *tokenRecord, account, stakeRecord, claimRecord);
}

// Needs one more read per prediction, the token linked to it. That link is optional, so a
// prediction without a token still gets a view.
QCoro::Task<Phase6bPrediction> buildPrediction(Queries ai, BigInt id, aip::Prediction record, BlockHashArg at) {
    std::optional<BigInt> tokenId = co_await ai.predictionTokenByPrediction(id, at, kTimeout);
    co_return predictionView(id, record, std::move(tokenId));
}

// The shape of a multi-key reader that recordsPage calls through a member pointer: a list of ids
// in, one optional record per slot out.
template <class Record>
using MultiReader = QCoro::Task<std::vector<std::optional<Record>>> (Queries::*)(std::vector<BigInt>, rpc::Timeout,
                                                                                 MultiKeyAnswer) const;
using CounterReader = QCoro::Task<BigInt> (Queries::*)(rpc::Timeout) const;
// The signature shared by buildModel, buildPrediction and buildMarket, which lets recordsPage
// serve the three maps. Changing the parameters of one of them means changing this and the others.
template <class Record, class View>
using Builder = QCoro::Task<View> (*)(Queries, BigInt, Record, BlockHashArg);

// One page of a map keyed by ids below a counter: the counter, the records of
// the page's ids in one multi-key read (none for an empty page), then the
// view of each record found, one after the other.
template <class Record, class View>
QCoro::Task<Phase6bPage<View>> recordsPage(Queries ai, std::int64_t offset, CounterReader counter,
                                           MultiReader<Record> reader, Builder<Record, View> build) {
    // Runs inside the coroutine, so a bad offset surfaces when the task is awaited, with no
    // request sent.
    validatePage(offset);
    // The counter is the next unused id, so it serves as the exclusive end of the id range. It
    // bounds the ids and does not count the records that still exist.
    const std::int64_t total = detail::safeCount(co_await (ai.*counter)(kTimeout));
    const std::vector<BigInt> ids = detail::idPage(offset, total);
    std::vector<std::optional<Record>> records;
    // Slots are matched to ids by position in the loop below, so the reader must return one slot
    // per id, in the order asked.
    if (!ids.empty()) records = co_await (ai.*reader)(ids, kTimeout, MultiKeyAnswer::exact);
    std::vector<View> items;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // An id below the counter may have no record. It is skipped, so a page can hold fewer
        // items than ids, and the next offset must advance by ids, not by items received.
        if (!records[i]) continue;
        // Awaited inside the loop, so just one record's detail reads are in flight at a time. A
        // page of 25 models issues its 100 detail reads in groups of four.
        View view = co_await build(ai, ids[i], *records[i], std::nullopt);
        items.push_back(std::move(view));
    }
    co_return Phase6bPage<View>{.items = std::move(items), .offset = offset, .total = total};
}

// Scans a page of token ids for one account. There is no multi-key read here: buildPosition makes
// three reads per token and also drops ids that have no token.
QCoro::Task<Phase6bPage<Phase6bPosition>> positionsPage(Queries ai, std::string account, std::int64_t offset) {
    validatePage(offset);
    // Decoded ahead of the counter read, so an invalid address costs no request.
    const Bytes accountId = accountIdOf(account);
    const std::int64_t total = detail::safeCount(co_await ai.nextPredictionTokenId(kTimeout));
    const std::vector<BigInt> ids = detail::idPage(offset, total);
    std::vector<Phase6bPosition> items;
    for (const BigInt& tokenId : ids) {
        std::optional<Phase6bPosition> position = co_await buildPosition(ai, accountId, account, tokenId, std::nullopt);
        if (position) items.push_back(std::move(*position));
    }
    // Counts the ids tried, not the positions found, because progress through the scan depends on
    // the former.
    const auto scanned = static_cast<std::int64_t>(ids.size());
    // With a total of 60, offset 0 scans 25 ids and 25 < 60 leaves the page incomplete; offset 50
    // scans 10 and reaches 60, so it is complete. An offset beyond the total scans nothing and
    // also counts as complete.
    const bool complete = offset + scanned >= total;
    co_return Phase6bPage<Phase6bPosition>{.items = std::move(items),
                                           .offset = offset,
                                           .total = total,
                                           .scanned = scanned,
                                           .complete = complete,
                                           .note = complete ? std::nullopt : std::optional<std::string>(kPositionsNote)};
}

// Reads the record first and the four details after it, so an unknown id costs one request instead
// of five.
QCoro::Task<std::optional<Phase6bModel>> singleModel(Queries ai, BigInt id, BlockHashArg at) {
    checkId("id", id);
    const std::optional<aip::AiModel> record = co_await ai.models(id, at, kTimeout);
    if (!record) co_return std::nullopt;
    Phase6bModel model = co_await buildModel(ai, id, *record, at);
    co_return model;
}

// Starts both reads together instead of using buildPrediction, since the token link is keyed by
// the same id and need not wait for the record. Both are awaited before the missing-record test.
QCoro::Task<std::optional<Phase6bPrediction>> singlePrediction(Queries ai, BigInt id, BlockHashArg at) {
    checkId("id", id);
    auto record = ai.predictions(id, at, kTimeout);
    auto tokenId = ai.predictionTokenByPrediction(id, at, kTimeout);
    const std::optional<aip::Prediction> prediction = co_await record;
    std::optional<BigInt> token = co_await tokenId;
    if (!prediction) co_return std::nullopt;
    co_return predictionView(id, *prediction, std::move(token));
}

// The token record gates the five market reads, and `at` is passed to both stages so that a given
// hash covers the whole view.
QCoro::Task<std::optional<Phase6bMarket>> singleMarket(Queries ai, BigInt tokenId, BlockHashArg at) {
    checkId("tokenId", tokenId);
    const std::optional<aip::PredictionToken> token = co_await ai.predictionTokens(tokenId, at, kTimeout);
    if (!token) co_return std::nullopt;
    Phase6bMarket market = co_await buildMarket(ai, tokenId, *token, at);
    co_return market;
}

// Trims the account, unlike positionsPage, and the trimmed text is what both the decoder and the
// view receive.
QCoro::Task<std::optional<Phase6bPosition>> singlePosition(Queries ai, std::string account, BlockHashArg at,
                                                           BigInt tokenId) {
    checkId("tokenId", tokenId);
    std::string address = trimmed(account);
    const Bytes accountId = accountIdOf(address);
    std::optional<Phase6bPosition> position = co_await buildPosition(ai, accountId, std::move(address), tokenId, at);
    co_return position;
}

// Blank text goes to the decoder here and is not treated as "no account" the way configuration
// treats it.
QCoro::Task<bool> validatorLookup(Queries ai, std::string address, BlockHashArg at) {
    const Bytes accountId = accountIdOf(trimmed(address));
    const bool authorized = co_await ai.authorizedValidators(accountId, at, kTimeout);
    co_return authorized;
}

// Stands in for the validator read when there is no account, so that the choice in configuration
// yields one task type and one await serves both cases.
QCoro::Task<bool> alreadyFalse() {
    co_return false;
}

QCoro::Task<Phase6bChainConfiguration> configuration(Queries ai, std::optional<std::string> account,
                                                     BlockHashArg at) {
    // Stays empty for a missing account and for one made of whitespace, so the view reports both
    // in the same way.
    std::optional<std::string> validatorAccount;
    if (account) {
        std::string text = trimmed(*account);
        if (!text.empty()) validatorAccount = std::move(text);
    }
    // The account is decoded before any read starts: a bad address fails
    // alone, not with six reads left running behind it.
    std::optional<Bytes> validatorId;
    if (validatorAccount) validatorId = accountIdOf(*validatorAccount);
    // The lookup and the six settings reads below are started before the first await. The awaits
    // follow the same order, so a failed lookup is reported ahead of a failed settings read.
    auto lookup = validatorId ? ai.authorizedValidators(*validatorId, at, kTimeout) : alreadyFalse();
    auto onboarding = ai.modelOnboardingConfig(at, kTimeout);
    auto tokenization = ai.tokenizationConfig(at, kTimeout);
    auto staking = ai.stakingConfig(at, kTimeout);
    auto settlement = ai.settlementConfig(at, kTimeout);
    auto settlementEconomics = ai.settlementEconomicsConfig(at, kTimeout);
    auto marketEconomics = ai.predictionMarketEconomicsConfig(at, kTimeout);
    const bool authorized = co_await lookup;
    // Gives the aggregate valid starting values. Each one is replaced by its own read below, and a
    // read that fails ends the load before the view is built.
    ChainSettings settings{
        .onboarding = aip::ModelOnboardingSettings::defaultValue(),
        .tokenization = aip::TokenizationSettings::defaultValue(),
        .staking = aip::StakingSettings::defaultValue(),
        .settlement = aip::SettlementSettings::defaultValue(),
        .settlementEconomics = aip::SettlementEconomicsSettings::defaultValue(),
        .marketEconomics = aip::PredictionMarketEconomicsSettings::defaultValue(),
    };
    settings.onboarding = co_await onboarding;
    settings.tokenization = co_await tokenization;
    settings.staking = co_await staking;
    settings.settlement = co_await settlement;
    settings.settlementEconomics = co_await settlementEconomics;
    settings.marketEconomics = co_await marketEconomics;
    co_return configurationView(settings, std::move(validatorAccount), authorized);
}

}  // namespace

namespace detail {

// An offset of 0 with a total of 60 gives ids 0 to 24, an offset of 50 gives 50 to 59, and an
// offset of 60 gives none.
std::vector<BigInt> idPage(std::int64_t offset, std::int64_t total) {
    std::vector<BigInt> ids;
    if (offset < 0 || offset >= total) return ids;
    // The guard above leaves the offset below the total, and the loads cap the total at 2^31 - 1
    // through safeCount, so this sum cannot overflow 64 bits.
    const std::int64_t end = std::min(total, offset + std::int64_t{kPhase6bPageSize});
    for (std::int64_t id = offset; id < end; ++id) ids.emplace_back(id);
    return ids;
}

// Compares as a big integer before converting, so the conversion cannot truncate: 2147483647
// passes and 2147483648 throws.
std::int64_t safeCount(const BigInt& counter) {
    if (counter < 0 || counter > kPhase6bSafeCounterMax) {
        throw StateError("Runtime counter is outside the safe wallet range.");
    }
    return counter.convert_to<std::int64_t>();
}

}  // namespace detail

// Not a coroutine itself. It copies `ai_` into the free coroutine, so the running task holds no
// pointer to the repository. The other loaders do the same.
QCoro::Task<Phase6bPage<Phase6bModel>> Phase6bChainRepository::loadModels(std::int64_t offset) const {
    return recordsPage<aip::AiModel, Phase6bModel>(ai_, offset, &Queries::nextModelId, &Queries::multiModels,
                                                   &buildModel);
}

QCoro::Task<Phase6bPage<Phase6bPrediction>> Phase6bChainRepository::loadPredictions(std::int64_t offset) const {
    return recordsPage<aip::Prediction, Phase6bPrediction>(ai_, offset, &Queries::nextPredictionId,
                                                           &Queries::multiPredictions, &buildPrediction);
}

// Markets are keyed by prediction token id, so both the counter and the offset count tokens, not
// predictions.
QCoro::Task<Phase6bPage<Phase6bMarket>> Phase6bChainRepository::loadMarkets(std::int64_t offset) const {
    return recordsPage<aip::PredictionToken, Phase6bMarket>(ai_, offset, &Queries::nextPredictionTokenId,
                                                            &Queries::multiPredictionTokens, &buildMarket);
}

QCoro::Task<Phase6bPage<Phase6bPosition>> Phase6bChainRepository::loadPositions(std::string account,
                                                                                std::int64_t offset) const {
    return positionsPage(ai_, std::move(account), offset);
}

QCoro::Task<std::optional<Phase6bModel>> Phase6bChainRepository::loadModel(BigInt id, chain::BlockHashArg at) const {
    return singleModel(ai_, std::move(id), std::move(at));
}

QCoro::Task<std::optional<Phase6bPrediction>> Phase6bChainRepository::loadPrediction(BigInt id,
                                                                                     chain::BlockHashArg at) const {
    return singlePrediction(ai_, std::move(id), std::move(at));
}

QCoro::Task<std::optional<Phase6bMarket>> Phase6bChainRepository::loadMarket(BigInt tokenId,
                                                                             chain::BlockHashArg at) const {
    return singleMarket(ai_, std::move(tokenId), std::move(at));
}

QCoro::Task<std::optional<Phase6bPosition>> Phase6bChainRepository::loadPosition(std::string account,
                                                                                 chain::BlockHashArg at,
                                                                                 BigInt tokenId) const {
    return singlePosition(ai_, std::move(account), std::move(at), std::move(tokenId));
}

QCoro::Task<Phase6bChainConfiguration> Phase6bChainRepository::loadConfiguration(std::optional<std::string> account,
                                                                                 chain::BlockHashArg at) const {
    return configuration(ai_, std::move(account), std::move(at));
}

QCoro::Task<bool> Phase6bChainRepository::isAuthorizedValidator(std::string address, chain::BlockHashArg at) const {
    return validatorLookup(ai_, std::move(address), std::move(at));
}

}  // namespace nuv::predictions
