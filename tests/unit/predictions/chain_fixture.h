/*
 * Answers a `FakeRpcClient` from in-memory maps, so code under test can walk a chain without a
 * node. A test fills the maps, and the handlers installed by `script` read them at call time, so
 * changes made after scripting still show. Heights resolve through `canonical` and then `blocks`,
 * with missing heights up to the best one filled by generated hashes and empty blocks. The
 * handlers capture the fixture's address, so it must stay in place and outlive their use.
 */
#pragma once
// A small finalized chain behind a FakeRpcClient for the runner's and chain
// recovery's tests: blocks by hash (header number, extrinsics, the System
// Events they stored), System BlockHash at the finalized head (with pruned
// numbers reading as 32 zero bytes), chain_getBlockHash, the finalized head,
// the pending pool and the genesis.
//
//   ChainFixture chain;
//   chain.script(rpc);
//   chain.addBlock(1001, {ChainFixture::kTimestampExtrinsic, hex}, ChainFixture::success(1));
//   chain.finalized = 1100;        // blocks without content are made empty on demand

#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "predictions/intent.h"
#include "support/fake_rpc_client.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nuv::test {

struct ChainFixture {
    static inline const std::string kGenesis = "0x" + std::string(64, 'e');
    static inline const std::string kSigner = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
    static inline const std::string kTimestampExtrinsic = "0x280403000b00a0dc2a8c01";
    static inline const Bytes kOurExtrinsic = {0x20, 0x84, 0x00, 0xd4, 0x35, 0x93, 0xc7, 0x15, 0xfd, 0xd3};

    struct Block {
        std::int64_t number = 0;
        std::vector<std::string> extrinsics;
        // The single zero byte is a SCALE vector of length 0, so a block without given events
        // still decodes.
        Bytes events{0x00};
    };

    // Builds 64 hex digits from 47 branch characters, a `1` and the height in 16 digits. Height
    // 1001 ends in `100000000000003e9`. Another branch character gives a competing hash at the
    // same height, and the `1` keeps height 0 from being all zeros.
    static std::string hashOf(std::int64_t number, char branch = '0') {
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(number));
        return "0x" + std::string(47, branch) + "1" + digits;
    }
    static std::string ourHash() { return crypto::toHex(crypto::blake2b256(kOurExtrinsic)); }

    static predictions::TransactionIntent intent(const std::string& tokenId = "7") {
        predictions::Json args = predictions::Json::object();
        args["token_id"] = tokenId;
        args["side"] = "Yes";
        args["amount"] = "2000000000000000000";
        return predictions::TransactionIntent("AiPredictions", "stake_on_prediction_outcome_side", args, kSigner);
    }

    // System Events holding one record for the extrinsic at `index`.
    static Bytes success(std::uint32_t index) {
        // 0x04 is the SCALE compact form of 1, the number of records that follow.
        Bytes out{0x04};
        append(out, phase(index));
        append(out, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // System.ExtrinsicSuccess, dispatch info, no topics
        return out;
    }
    // The error number fills the first of four error bytes and the rest stay zero.
    static Bytes failed(std::uint32_t index, std::uint8_t pallet, std::uint8_t error) {
        Bytes out{0x04};
        append(out, phase(index));
        // System.ExtrinsicFailed, DispatchError::Module {index, error[4]}, dispatch info, no topics
        append(out, {0x00, 0x01, 0x03, pallet, error, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        return out;
    }

    void addBlock(std::int64_t number, std::vector<std::string> extrinsics, Bytes events, char branch = '0') {
        const std::string hash = hashOf(number, branch);
        blocks[hash] = Block{number, std::move(extrinsics), std::move(events)};
        // A block on another branch can be fetched by hash only, until a test points `canonical`
        // at it.
        if (branch == '0') canonical[number] = hash;
    }
    std::string canonicalHash(std::int64_t number) const {
        const auto it = canonical.find(number);
        return it == canonical.end() ? hashOf(number) : it->second;
    }
    const Block* block(const std::string& hash) const {
        const auto it = blocks.find(hash);
        if (it != blocks.end()) return &it->second;
        // an empty canonical block for any number up to the best
        for (std::int64_t n = 0; n <= best(); ++n) {
            // A height with its own canonical entry is not filled in, so after a switch to another
            // branch the default hash is unknown unless that block was added.
            if (hashOf(n) == hash && !canonical.count(n)) {
                // The generated block is one slot per thread, so the returned pointer holds its
                // content only until the next generated block.
                static thread_local Block empty;
                empty = Block{n, {kTimestampExtrinsic}, Bytes{0x00}};
                return &empty;
            }
        }
        return nullptr;
    }
    std::int64_t best() const { return std::max<std::int64_t>(finalized, canonical.empty() ? 0 : canonical.rbegin()->first); }

    void script(FakeRpcClient& rpc) {
        rpc.scriptAlways("chain_getBlock", [this](const rpc::Json& params) {
            // Counts each request, including those for unknown hashes.
            ++blockReads;
            const Block* b = block(params.at(0).get<std::string>());
            if (!b) return FakeReply::result(nullptr);
            rpc::Json header{{"number", "0x" + toHexNumber(b->number)}};
            return FakeReply::result(rpc::Json{{"block", {{"header", header}, {"extrinsics", b->extrinsics}}}});
        });
        rpc.scriptAlways("state_getStorage", [this](const rpc::Json& params) {
            const std::string key = params.at(0).get<std::string>();
            if (key == crypto::toHex(pallets::system::items().events.key())) {
                const Block* b = block(params.at(1).get<std::string>());
                return b ? FakeReply::result(crypto::toHex(b->events)) : FakeReply::error(4003, "UnknownBlock");
            }
            // The key is matched by encoding each height in turn. The block parameter is ignored,
            // so the answer reflects the current canonical chain, and pruned heights give null.
            for (std::int64_t n = 0; n <= best(); ++n) {
                if (key != crypto::toHex(pallets::system::items().blockHash.key(std::uint32_t(n)))) continue;
                if (pruned.count(n)) return FakeReply::result(nullptr);
                return FakeReply::result(canonicalHash(n));
            }
            return FakeReply::result(nullptr);
        });
        rpc.scriptAlways("chain_getBlockHash", [this](const rpc::Json& params) {
            const std::int64_t n = params.at(0).get<std::int64_t>();
            // Height 0 answers with `genesis`, so a test can change the chain's identity without
            // touching the block maps.
            if (n == 0) return FakeReply::result(genesis);
            return n <= best() ? FakeReply::result(canonicalHash(n)) : FakeReply::result(nullptr);
        });
        rpc.scriptAlways("chain_getFinalizedHead", [this](const rpc::Json&) { return FakeReply::result(canonicalHash(finalized)); });
        rpc.scriptAlways("chain_getHeader", [this](const rpc::Json&) {
            return FakeReply::result(rpc::Json{{"number", "0x" + toHexNumber(finalized)}});
        });
        rpc.scriptAlways("author_pendingExtrinsics", [this](const rpc::Json&) { return poolReply; });
    }

    static std::string toHexNumber(std::int64_t n) {
        char out[17];
        std::snprintf(out, sizeof out, "%llx", static_cast<unsigned long long>(n));
        return out;
    }

    std::map<std::string, Block> blocks;
    std::map<std::int64_t, std::string> canonical;
    std::set<std::int64_t> pruned;
    std::int64_t finalized = 1001;
    std::string genesis = kGenesis;
    // Held as a whole reply so that a test can swap in an error as well as a list.
    FakeReply poolReply = FakeReply::result(rpc::Json::array());
    int blockReads = 0;

private:
    static Bytes phase(std::uint32_t index) {
        // The index is written low byte first, so 1 becomes 01 00 00 00 after the leading zero.
        return {0x00, std::uint8_t(index), std::uint8_t(index >> 8), std::uint8_t(index >> 16), std::uint8_t(index >> 24)};
    }
    static void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }
};

}  // namespace nuv::test
