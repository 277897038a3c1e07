#pragma once
// Staking an account's NUVT with the chain's staking pallet: what the account
// has bonded and whom it nominates, the current validators, bond (or bond
// extra) and nominate on consecutive nonces, unbond, and the cache of the
// nomination targets that stands in while the chain's nominators storage
// reads empty. One service per action, over the connection's current client
// and API root; the signing key comes from AccountSigner.
//
//   wallet::StakingService staking(connection.provider(), connection.api(), store);
//   const wallet::StakingStatus status = co_await staking.status(account.address);
//   const std::uint32_t nonce = co_await staking.nextNonce(key.address());
//   const std::string bondHash = co_await staking.bond(key, amount, status.bondedActive, nonce);
//   const std::string nominateHash = co_await staking.nominate(key, validator, nonce + 1);

#include "platform/secure_store.h"
#include "rpc/rpc_client.h"
#include "wallet/account_signer.h"
#include "wallet/amounts.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv {
class Nuv;
}

namespace nuv::wallet {

// What the chain shows of an account's stake.
struct StakingStatus {
    // The active amount of the account's staking ledger (found under the
    // account, its controller or, for a controller, under itself); none
    // without a ledger.
    std::optional<Amount> bondedActive;
    // Why the bonded amount is not known: the text of the first read of the
    // account's controller or of a ledger that failed. None when each of
    // them answered; without a ledger nothing is bonded then.
    std::optional<std::string> bondedUnknown;
    // Nomination targets as SS58 addresses (prefix 42), first-seen order,
    // without duplicates.
    std::vector<std::string> nominations;
    // The text of the first nominators read that failed; none when each
    // answered. Targets found elsewhere (or cached) are listed all the same.
    std::optional<std::string> nominationsUnknown;
};

class StakingService {
public:
    // The secure-store key of an account's cached nomination targets.
    static std::string nominationCacheKey(const std::string& address);
    // The cached targets: an empty list when the value is absent, empty, not
    // JSON or not a JSON array; each item as its text (numbers in decimal).
    static QCoro::Task<std::vector<std::string>> loadCachedNominationTargets(platform::SecureStore& store,
                                                                             std::string address);
    // Writes the non-blank targets (as given, not trimmed) in first-seen
    // order without duplicates. Store failures propagate.
    static QCoro::Task<> saveCachedNominationTargets(platform::SecureStore& store, std::string address,
                                                     std::vector<std::string> targets);

    StakingService(std::shared_ptr<rpc::RpcClient> client, std::shared_ptr<const Nuv> api,
                   platform::SecureStore& store);

    // The current session's validators as SS58 addresses, in storage order.
    QCoro::Task<std::vector<std::string>> validators();

    // The account's bonded amount and nomination targets, read across the
    // account, its controller (when it is a stash) and its ledger's stash
    // (when it is a controller). Each read that fails is logged and skipped;
    // only an undecodable address fails the whole. Targets found on chain
    // are cached; without any, a bonded account shows its cached ones.
    QCoro::Task<StakingStatus> status(std::string address);

    // The node's partial fee of bond (bond_extra when `bonded` is known and
    // not zero) and of the nomination that follows it, together; nothing when
    // the node prices neither. Needs no key; never throws.
    QCoro::Task<std::optional<Amount>> estimateBondAndNominateFee(std::string address, Amount amount,
                                                                  std::optional<Amount> bonded, std::string validator);

    // The ledger's active amount as a bond needs it (none without a ledger).
    // Unlike status(), a failing read fails: bond and bond_extra are not
    // interchangeable, so nothing may be signed blind.
    QCoro::Task<std::optional<Amount>> bondedAmount(std::string address);

    // "system_accountNextIndex".
    QCoro::Task<std::uint32_t> nextNonce(std::string address);

    // bond_extra when `bonded` is known and not zero, else bond with the
    // reward destination Staked; signed with the nonce and submitted. The
    // extrinsic hash. The key must outlive the call.
    QCoro::Task<std::string> bond(const SigningKey& key, Amount amount, std::optional<Amount> bonded,
                                  std::uint32_t nonce);
    // nominate with the one validator as target; afterwards the validator is
    // the account's only cached target (a failed cache write is logged).
    QCoro::Task<std::string> nominate(const SigningKey& key, std::string validator, std::uint32_t nonce);
    // unbond with the node's next nonce.
    QCoro::Task<std::string> unbond(const SigningKey& key, Amount amount);

    // Whether `bond` with this bonded amount signs bond_extra.
    static bool bondsExtra(const std::optional<Amount>& bonded) { return bonded && *bonded != 0; }

private:
    std::shared_ptr<rpc::RpcClient> client_;
    std::shared_ptr<const Nuv> api_;
    platform::SecureStore& store_;
};

}  // namespace nuv::wallet
