#pragma once
// Lifecycle records for the engine's tests: an intent per token id and a
// record walked along the usual path to any state.

#include "predictions/lifecycle_codec.h"
#include "predictions/lifecycle_record.h"
#include "support/deep_json.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nuv::test {

using predictions::Json;
using predictions::TransactionLifecycleRecord;
using predictions::TransactionLifecycleState;
using predictions::WallTime;

inline const std::string kSigner = "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY";
inline const std::string kTxHash = "0x" + std::string(64, 'b');
inline const std::string kGenesis = "0x" + std::string(64, 'c');

// 2024-01-01T00:00:00Z plus the given microseconds.
inline WallTime at(std::int64_t micros = 0) {
    return WallTime(std::chrono::seconds(1'704'067'200)) + std::chrono::microseconds(micros);
}

inline predictions::TransactionIntent intentFor(const std::string& tokenId,
                                                const std::string& call = "claim_prediction_market_payout",
                                                const std::string& signer = kSigner) {
    Json args = Json::object();
    args["token_id"] = tokenId;
    return predictions::TransactionIntent("AiPredictions", call, args, signer);
}

inline predictions::BlockReference block(int number) {
    return {predictions::BigInt(number), "0x" + std::string(63, 'd') + std::to_string(number % 10)};
}

inline predictions::PostStateVerification confirmed() {
    Json details = Json::object();
    details["call"] = "AiPredictions.claim_prediction_market_payout";
    return {predictions::PostStateVerificationStatus::confirmed, at(5'000'000), details};
}

inline predictions::TransactionDispatchResult successfulDispatch() {
    return {predictions::DispatchResultStatus::success, std::nullopt, std::nullopt};
}

// Every value any move may need, so that a legal move always succeeds.
inline TransactionLifecycleRecord::Changes everything() {
    TransactionLifecycleRecord::Changes c;
    c.nonce = predictions::BigInt(3);
    c.genesisHash = kGenesis;
    c.mortalityReferenceBlock = predictions::BigInt(99);
    c.mortalityPeriod = 64;
    c.txHash = kTxHash;
    c.submittedAt = at(1'000'001);
    c.inclusionBlock = block(100);
    c.finalityBlock = block(101);
    c.dispatchResult = successfulDispatch();
    c.postStateVerification = confirmed();
    return c;
}

// A record of the intent for `tokenId` (signed by `signer`), created at
// `createdAt` and moved along the usual path to `state` (failed from
// preparing, unknownNeedsVerification from submitting).
inline TransactionLifecycleRecord recordIn(TransactionLifecycleState state, WallTime createdAt = at(),
                                           const std::string& tokenId = "7", bool requiresPostState = true,
                                           const std::string& signer = kSigner) {
    using S = TransactionLifecycleState;
    auto r = TransactionLifecycleRecord::preparing(intentFor(tokenId, "claim_prediction_market_payout", signer),
                                                   createdAt, requiresPostState);
    if (state == S::preparing) return r;
    if (state == S::failed) return r.transitionTo(S::failed);
    const S path[] = {S::awaitingAuthentication, S::signing, S::submitting, S::submitted,
                      S::inBlock,                S::finalized, S::succeeded};
    for (const S next : path) {
        if (state == S::unknownNeedsVerification && next == S::submitted) {
            return r.transitionTo(S::unknownNeedsVerification);
        }
        const bool signedYet = next != S::awaitingAuthentication && next != S::signing;
        r = signedYet ? r.transitionTo(next, everything()) : r.transitionTo(next);
        if (next == state) return r;
    }
    return r;
}

// Stored journals that must be refused as they stand, each from the text of a
// journal this build writes with one value changed: numbers that are not in
// the canonical decimal form, two records that share an id, two unresolved
// records of one transaction and a record nested 100,000 levels deep.
inline std::vector<std::pair<std::string, std::string>> damagedJournals() {
    using predictions::TransactionLifecycleCodec;
    using S = TransactionLifecycleState;
    const std::string inBlock = TransactionLifecycleCodec::encode({recordIn(S::inBlock)});
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = inBlock;
        const auto at = text.find(from);
        if (at == std::string::npos) throw std::logic_error("no " + from + " in " + text);
        return text.replace(at, from.size(), to);
    };
    // One transaction as two unresolved records (the id is the intent key and the creation time).
    const std::string twice =
        TransactionLifecycleCodec::encode({recordIn(S::inBlock, at(1)), recordIn(S::unknownNeedsVerification, at(1))});
    // One intent unresolved twice, under two ids (created at two times).
    const std::string oneIntentTwice =
        TransactionLifecycleCodec::encode({recordIn(S::inBlock, at(2)), recordIn(S::unknownNeedsVerification, at(1))});
    const std::string records = R"("records":[)";
    std::string deep = inBlock;
    const auto record = deep.find(records) + records.size();
    deep.replace(record, deep.size() - record - 2, withDeepMemberFirst(deep.substr(record, deep.size() - record - 2)));
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"octal-looking nonce", changed(R"("nonce":"3")", R"("nonce":"017")")},
        {"octal-looking inclusion block", changed(R"("number":"100")", R"("number":"010")")},
        {"nonce 09", changed(R"("nonce":"3")", R"("nonce":"09")")},
        {"negative nonce", changed(R"("nonce":"3")", R"("nonce":"-1")")},
        {"signed reference block", changed(R"("mortalityReferenceBlock":"99")", R"("mortalityReferenceBlock":"+99")")},
        {"hex inclusion block", changed(R"("number":"100")", R"("number":"0x64")")},
        {"a nonce of 513 digits", changed(R"("nonce":"3")", R"("nonce":")" + std::string(513, '9') + "\"")},
        {"two records of one id", twice},
        {"two unresolved records of one intent", oneIntentTwice},
        {"a record nested 100,000 levels deep", deep},
        {"a byte-order mark", "\xEF\xBB\xBF" + inBlock},
        {"a key twice", changed(R"("nonce":"3")", R"("nonce":"3","nonce":"4")")},
        {"a number out of range", changed(R"("mortalityPeriod":64)", R"("mortalityPeriod":1e999)")},
    };
    const std::string createdAt = R"("createdAt":"2024-01-01T00:00:00.000Z")";
    for (const char* time : {"2024-01-01Z", "2024-01-01 00:00:00.000Z", "2024-01-01T00:00Z", "2024-01-01T00:00:00,000Z",
                             "2024-01-01T00:00:00Z", "2024-01-01T02:00:00.000+02:00", "2024-01-01T00:00:00.000"}) {
        damaged.emplace_back(std::string("createdAt ") + time, changed(createdAt, R"("createdAt":")" + std::string(time) + "\""));
    }
    return damaged;
}

}  // namespace nuv::test
