// The stored account list's reader on arbitrary text. It either refuses the
// text with its own format error or yields accounts whose list, as the wallet
// saves it, reads back to the same accounts and is saved again as the same
// text. Any other outcome is a fault, and so is a crash: text nested far
// deeper than a list of accounts once ended the process at its first copy.

#include "fuzz_support.h"
#include "wallet/account_manager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using nuv::fuzz::attempt;
using nuv::fuzz::fault;
using nuv::wallet::decodeAccountList;
using nuv::wallet::encodeAccountList;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto accounts = attempt([&] { return decodeAccountList(text); });
    if (!accounts) return 0;
    std::string written;
    try {
        written = encodeAccountList(*accounts);
    } catch (...) {
        fault();  // what was read can be saved
    }
    const auto again = attempt([&] { return decodeAccountList(written); });
    if (!again || *again != *accounts) fault();
    if (encodeAccountList(*again) != written) fault();
    return 0;
}
