// The stored account list's reader on arbitrary text. It either refuses the
// text with its own format error or yields accounts whose list, as the wallet
// saves it, reads back to the same accounts and is saved again as the same
// text. Any other outcome is a fault, and so is a crash: text nested far
// deeper than a list of accounts once ended the process at its first copy.

#include "fuzz_support.h"
#include "wallet/account_manager.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nuv::fuzz::readsBackUnchanged(std::string_view(reinterpret_cast<const char*>(data), size),
                                  nuv::wallet::decodeAccountList, nuv::wallet::encodeAccountList);
    return 0;
}
