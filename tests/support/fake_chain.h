#pragma once
// A small chain behind FakeRpcClients for the send and staking screens:
// storage by hashed key (System Number and BlockHash are derived from `best`),
// the runtime version, nonces, fee queries and submissions, each of which can
// be replaced by a scripted reply.
//
//   FakeChain chain;
//   wallet.connectionFactory = chain.connectionFactory();
//   chain.setLedger(controllerId, ledger);
//   ... screen actions ...
//   chain.submitted      // the extrinsics, in order

#include "base/bytes.h"
#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "rpc/rpc_errors.h"
#include "support/fake_rpc_client.h"
#include "wallet/node_connection.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::test {

inline Bytes accountIdOf(const std::string& address) {
    const auto decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// What a test reads back from a signed extrinsic: its nonce and its call.
struct SignedParts {
    std::uint32_t nonce = 0;
    Bytes call;
};

inline std::uint64_t readCompact(const Bytes& bytes, std::size_t& at) {
    const std::uint8_t mode = bytes.at(at) & 3;
    std::uint64_t value = 0;
    const std::size_t size = mode == 0 ? 1 : mode == 1 ? 2 : 4;
    if (mode == 3) throw std::runtime_error("big compact in a test extrinsic");
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t(bytes.at(at + i)) << (8 * i);
    at += size;
    return value >> 2;
}

// compact length, 0x84, 0x00, signer (32), 0x01, signature (64), era (2),
// compact nonce, compact tip, call.
inline SignedParts signedParts(const Bytes& extrinsic) {
    std::size_t at = 0;
    readCompact(extrinsic, at);
    at += 1 + 1 + 32 + 1 + 64 + 2;
    SignedParts parts;
    parts.nonce = std::uint32_t(readCompact(extrinsic, at));
    readCompact(extrinsic, at);
    parts.call.assign(extrinsic.begin() + std::ptrdiff_t(at), extrinsic.end());
    return parts;
}

struct FakeChain {
    std::uint32_t best = 100;
    std::uint32_t nextNonce = 7;
    std::map<Bytes, Bytes> storage;
    // Hashed keys whose reads fail (a node error answer).
    std::vector<Bytes> failingKeys;
    std::map<Bytes, std::string> failingMessages;
    std::vector<Bytes> submitted;
    // Replies for the next submissions, in order; afterwards each one answers
    // with a fresh hash.
    std::deque<FakeReply> submitReplies;
    // The answer to "payment_queryInfo"; a partial fee by default.
    rpc::Json feeResult = rpc::Json{{"partialFee", "11490000000000000"}};
    // The fee query's reply instead of `feeResult` when set (a failure, say).
    std::optional<FakeReply> feeReply;
    // Every client made, the newest last.
    std::vector<QPointer<FakeRpcClient>> clients;
    bool reachable = true;
    // How long "system_health" takes to answer (a slow connection).
    std::chrono::milliseconds healthDelay{0};

    static Bytes hashOf(std::uint32_t block) {
        Bytes h(32, 0x22);
        for (int i = 0; i < 4; ++i) h[std::size_t(i)] = std::uint8_t(block >> (8 * i));
        return h;
    }
    static std::string submissionHash(std::size_t n) {
        Bytes h(32, 0xab);
        h[0] = std::uint8_t(n);
        return crypto::toHex(h);
    }

    void set(const Bytes& key, const Bytes& value) { storage[key] = value; }
    void setLedger(const Bytes& controller, const types::pallet_staking::StakingLedger& ledger) {
        set(pallets::staking::items().ledger.key(controller), ledger.encode());
    }
    void setBonded(const Bytes& stash, const Bytes& controller) {
        set(pallets::staking::items().bonded.key(stash), controller);
    }
    void setNominations(const Bytes& stash, std::vector<Bytes> targets) {
        types::pallet_staking::Nominations n{std::move(targets), 3, false};
        set(pallets::staking::items().nominators.key(stash), n.encode());
    }
    void setValidators(const std::vector<Bytes>& ids) {
        set(pallets::session::items().validators.key(),
            scale::encode<scale::VecCodec<types::sp_core::AccountId32Codec>>(ids));
    }
    // Reads of the key fail with the node's error of that message.
    void failReads(const Bytes& key, std::string message = "storage unavailable") {
        failingKeys.push_back(key);
        failingMessages[key] = std::move(message);
    }
    void setFree(const std::string& address, const scale::BigInt& free) {
        auto info = pallets::system::defaultAccountInfo();
        info.data.free = free;
        set(pallets::system::items().account.key(accountIdOf(address)),
            scale::encode<types::frame_system::AccountInfoCodec>(info));
    }

    std::size_t storageReads() const {
        std::size_t n = 0;
        for (const auto& c : clients) n += c ? c->callsOf("state_getStorage").size() : 0;
        return n;
    }
    // Calls still waiting for their reply, over every client.
    std::size_t pendingCalls() const {
        std::size_t n = 0;
        for (const auto& c : clients) n += c ? c->pendingCount() : 0;
        return n;
    }
    std::size_t callsOf(const std::string& method) const {
        std::size_t n = 0;
        for (const auto& c : clients) n += c ? c->callsOf(method).size() : 0;
        return n;
    }

    void install(FakeRpcClient& rpc) {
        rpc.scriptAlways("system_health",
                         [this](const rpc::Json&) { return FakeReply::result({{"peers", 0}}).after(healthDelay); });
        rpc.scriptAlways("state_getRuntimeVersion", [](const rpc::Json&) {
            return FakeReply::result({{"specName", "nuv"}, {"specVersion", 9}, {"transactionVersion", 1}});
        });
        rpc.scriptAlways("system_accountNextIndex", [this](const rpc::Json&) { return FakeReply::result(nextNonce); });
        rpc.scriptAlways("payment_queryInfo", [this](const rpc::Json&) { return feeReply ? *feeReply : FakeReply::result(feeResult); });
        rpc.scriptAlways("author_submitExtrinsic", [this](const rpc::Json& params) {
            submitted.push_back(crypto::fromHex(params[0].get<std::string>()));
            if (!submitReplies.empty()) {
                FakeReply reply = std::move(submitReplies.front());
                submitReplies.pop_front();
                return reply;
            }
            return FakeReply::result(submissionHash(submitted.size()));
        });
        const Bytes numberKey = pallets::system::items().number.key();
        const Bytes blockHashPrefix = pallets::system::items().blockHash.prefix();
        rpc.scriptAlways("state_getStorage", [=, this](const rpc::Json& params) {
            const Bytes key = crypto::fromHex(params[0].get<std::string>());
            for (const Bytes& failing : failingKeys) {
                if (failing == key) return FakeReply::error(-32000, failingMessages.at(key));
            }
            if (key == numberKey) {
                return FakeReply::result(crypto::toHex(scale::encode<scale::U32Codec>(best)));
            }
            if (key.size() > blockHashPrefix.size() &&
                std::equal(blockHashPrefix.begin(), blockHashPrefix.end(), key.begin())) {
                const Bytes tail(key.end() - 4, key.end());
                const std::uint32_t block = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::uint32_t(tail[3]) << 24);
                return FakeReply::result(crypto::toHex(hashOf(block)));
            }
            const auto it = storage.find(key);
            return it == storage.end() ? FakeReply::result(nullptr) : FakeReply::result(crypto::toHex(it->second));
        });
    }

    // For WalletContext::connectionFactory.
    std::function<std::unique_ptr<wallet::NuvWalletProvider>()> connectionFactory() {
        return [this] {
            return std::make_unique<wallet::NuvWalletProvider>("wss://node.example/", [this](const QUrl&) {
                auto client = std::make_unique<FakeRpcClient>();
                if (reachable) {
                    install(*client);
                } else {
                    client->scriptAlways("system_health", [](const rpc::Json&) {
                        return FakeReply::error(-32000, "down");
                    });
                }
                clients.push_back(client.get());
                return std::unique_ptr<rpc::RpcClient>(std::move(client));
            });
        };
    }
};

}  // namespace nuv::test
