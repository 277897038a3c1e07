#pragma once
// System pallet: storage readers.

#include "nuv/chain/state_rpc.h"
#include "nuv/storage/storage_item.h"
#include "nuv/types/frame_system/account_info.h"
#include "nuv/types/frame_system/event_record.h"
#include "nuv/types/primitive_types/h256.h"
#include "nuv/types/sp_core/crypto.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <vector>

namespace nuv::pallets::system {

using types::frame_system::AccountInfo;
using types::frame_system::EventRecord;
using types::sp_core::AccountId32;

struct Items {
    storage::StorageMap<types::frame_system::AccountInfoCodec,
                        storage::Key<types::sp_core::AccountId32Codec, storage::Hasher::blake2_128Concat>>
        account;  // default: defaultAccountInfo()
    storage::StorageMap<types::primitive_types::H256Codec, storage::Key<scale::U32Codec, storage::Hasher::twox64Concat>>
        blockHash;                                 // default: 32 zero bytes
    storage::StorageValue<scale::U32Codec> number;  // default 0
    storage::StorageValue<types::frame_system::EventRecordsCodec> events;  // default []
};
const Items& items();

// The AccountInfo of an account without an entry: counters and balances 0,
// flags 2^127 (only the top bit of the u128 set).
AccountInfo defaultAccountInfo();

class Queries {
public:
    explicit Queries(const chain::StateRpc& state) : state_(state) {}

    // System Account of a 32-byte account id at `at` (or the latest state).
    QCoro::Task<AccountInfo> account(AccountId32 accountId, chain::BlockHashArg at = std::nullopt,
                                     rpc::Timeout timeout = chain::kNodeRequestTimeout) const;
    // System BlockHash of a block number: 32 zero bytes for a block the state
    // does not record (callers that sign refuse those).
    QCoro::Task<types::primitive_types::H256> blockHash(std::uint32_t blockNumber,
                                                        chain::BlockHashArg at = std::nullopt,
                                                        rpc::Timeout timeout = chain::kNodeRequestTimeout) const;
    // System Number: the number of the block at `at` (or of the latest).
    QCoro::Task<std::uint32_t> number(chain::BlockHashArg at = std::nullopt,
                                      rpc::Timeout timeout = chain::kNodeRequestTimeout) const;

    // System Events: every event record of the block at `at`, in stored order;
    // an empty list when absent. One record that does not decode (a pallet or
    // event index the bindings lack) fails the whole read.
    QCoro::Task<std::vector<EventRecord>> events(chain::BlockHashArg at = std::nullopt,
                                                 rpc::Timeout timeout = chain::kNodeRequestTimeout) const;

private:
    chain::StateRpc state_;
};

}  // namespace nuv::pallets::system
