#pragma once
// The requests of one runtime probe, answered by a FakeRpcClient: the local
// test node's reviewed runtime by default (its metadata and :code from
// tests/vectors/runtime-metadata), each answer replaceable by the probe's
// label for it.
//
//   FakeRuntimeNode node;
//   node.answers.at("state_getRuntimeVersion") = FakeReply::result(versionOf(10));
//   node.script(client);                                  // any FakeRpcClient
//   wallet.connectionFactory = node.providerFactory();    // or a whole provider
//
// Labels: chain_getFinalizedHead, system_chain, chain_getBlockHash(0),
// state_getRuntimeVersion, state_getMetadata, storageVersion,
// state_getStorage(:code), chain_getHeader, chain_getHeader(finalized),
// system_health, account (every other state_getStorage key).

#include "platform/crypto/hex.h"
#include "support/fake_rpc_client.h"
#include "wallet/node_connection.h"

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace nuv::test {

struct FakeRuntimeNode {
    static inline const std::string kHead = "0x" + std::string(64, 'f');
    static inline const std::string kGenesis = "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4";
    static inline const std::string kStorageVersionKey =
        "0x507d4f0bb08b9e2c877acf6d401c17174e7b9012096b41c4eb3aaf947f6ea429";

    static std::string vector(const std::string& file) {
        std::ifstream in(std::string(NUV_VECTORS_DIR) + "/runtime-metadata/" + file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static rpc::Json version(std::int64_t specVersion, std::string specName = "nuv") {
        return rpc::Json{{"specName", std::move(specName)}, {"specVersion", specVersion}, {"transactionVersion", 1}};
    }

    std::map<std::string, FakeReply> answers{
        {"chain_getFinalizedHead", FakeReply::result(kHead)},
        {"system_chain", FakeReply::result("Nuv Development")},
        {"chain_getBlockHash(0)", FakeReply::result(kGenesis)},
        {"state_getRuntimeVersion", FakeReply::result(version(9))},
        {"state_getMetadata", FakeReply::result(vector("spec9.hex"))},
        {"storageVersion", FakeReply::result("0x0300")},
        {"state_getStorage(:code)", FakeReply::result(vector("runtime-code.hex"))},
        {"chain_getHeader", FakeReply::result(rpc::Json{{"number", "0x1a"}})},
        {"chain_getHeader(finalized)", FakeReply::result(rpc::Json{{"number", "0x18"}})},
        {"system_health", FakeReply::result(rpc::Json{{"peers", 3}, {"isSyncing", false}, {"shouldHavePeers", true}})},
        {"account", FakeReply::result(nullptr)},
    };
    // How many requests were waiting when system_health was asked.
    std::size_t inFlightAtHealth = 0;
    // Called with each request's label as it arrives.
    std::function<void(const std::string&)> onRequest;

    FakeReply answer(const std::string& label) {
        if (onRequest) onRequest(label);
        return answers.at(label);
    }

    // The probe's methods on `rpc` answer from `answers` (system_health also
    // answers the provider's health check). The node must outlive the client.
    void script(FakeRpcClient& rpc) {
        const auto by = [this](const std::string& label) { return [this, label](const rpc::Json&) { return answer(label); }; };
        rpc.scriptAlways("chain_getFinalizedHead", by("chain_getFinalizedHead"));
        rpc.scriptAlways("system_chain", by("system_chain"));
        rpc.scriptAlways("chain_getBlockHash", by("chain_getBlockHash(0)"));
        rpc.scriptAlways("state_getRuntimeVersion", by("state_getRuntimeVersion"));
        rpc.scriptAlways("state_getMetadata", by("state_getMetadata"));
        rpc.scriptAlways("system_health", [this, client = &rpc](const rpc::Json&) {
            inFlightAtHealth = client->pendingCount();
            return answer("system_health");
        });
        rpc.scriptAlways("chain_getHeader", [this](const rpc::Json& params) {
            return answer(params.empty() ? "chain_getHeader" : "chain_getHeader(finalized)");
        });
        rpc.scriptAlways("state_getStorage", [this](const rpc::Json& params) {
            const auto& key = params.at(0).get_ref<const std::string&>();
            if (key == kStorageVersionKey) return answer("storageVersion");
            if (key == "0x3a636f6465") return answer("state_getStorage(:code)");
            return answer("account");
        });
    }

    // A connection provider whose clients are scripted by this node.
    std::function<std::unique_ptr<wallet::NuvWalletProvider>()> providerFactory() {
        return [this] {
            return std::make_unique<wallet::NuvWalletProvider>("wss://127.0.0.1:9944/", [this](const QUrl&) {
                auto client = std::make_unique<FakeRpcClient>();
                script(*client);
                return std::unique_ptr<rpc::RpcClient>(std::move(client));
            });
        };
    }
};

}  // namespace nuv::test
