// The stored activity history's reader on arbitrary text. It either refuses
// the text with its own format error or yields entries (read leniently) whose
// history, as the wallet saves it, reads back to the same entries and is saved
// again as the same text. Any other outcome is a fault, and so is a crash:
// text nested far deeper than a history once ended the process at its first
// copy. Times are local: the target runs in UTC, where every local time is
// one instant.

#include "fuzz_support.h"
#include "wallet/transfer_history.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nuv::wallet::TransferHistoryEntry;
using nuv::wallet::TransferHistoryStore;

std::string saved(const std::vector<TransferHistoryEntry>& entries) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& entry : entries) all.push_back(entry.toJson());
    return all.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool utc = [] {
        setenv("TZ", "UTC", 1);
        tzset();
        return true;
    }();
    (void)utc;
    nuv::fuzz::readsBackUnchanged(std::string_view(reinterpret_cast<const char*>(data), size),
                                  TransferHistoryStore::decodeStored, saved);
    return 0;
}
