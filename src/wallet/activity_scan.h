#pragma once

#include "platform/clock.h"
#include "wallet/transfer_history.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nuv {
class Nuv;
}

namespace nuv::wallet {

// Reads the events of the most recent blocks and turns the account's NUVT
// transfers and its staking bonds, unbonds and withdrawals into on-chain
// activity entries. A plain reader: it keeps nothing between runs.
class TransferHistoryService {
public:
    static constexpr std::uint32_t kLookBack = 120;
    static constexpr std::size_t kMaxEntries = 30;

    TransferHistoryService(std::shared_ptr<const Nuv> api, platform::Clock& clock);

    // Newest block first, within a block in event order. Fails only when the
    // address does not decode or the best block number cannot be read; a block
    // whose hash or events cannot be read is logged and skipped. When
    // `stillWanted` says no after a read (its screen has gone), the scan stops
    // there and gives what it found.
    QCoro::Task<std::vector<TransferHistoryEntry>> fetchRecentAccountTransfers(
        std::string address, std::function<bool()> stillWanted = {});

private:
    std::shared_ptr<const Nuv> api_;
    platform::Clock& clock_;
};

// For each transfer in `found` that the scanned account sent to another
// account of this wallet (matched by account id, however its address was
// written): the "received" entry that a scan of that account gives for the
// same event, under the first of `localAddresses` with that account id. So a
// receipt is confirmed by the sender's scan, even once it lies beyond the
// receiver's own window.
std::vector<TransferHistoryEntry> receivedByLocalAccounts(const std::vector<TransferHistoryEntry>& found,
                                                          const std::vector<std::string>& localAddresses);

}  // namespace nuv::wallet
