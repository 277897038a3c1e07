// The secure store's plain text (what its file holds once decrypted) on
// arbitrary bytes. The reader either refuses the text or yields values that
// the writer writes without failing, as a text that reads back to the same
// values and is written again to the same text. Any other outcome is a fault.

#include "fuzz_support.h"
#include "platform/store_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using nuv::fuzz::fault;
using nuv::platform::detail::decodeStoreText;
using nuv::platform::detail::encodeStoreText;

std::string textOf(const nuv::crypto::SecretBytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto values = decodeStoreText(text);
    if (!values) return 0;
    std::string written;
    try {
        written = textOf(encodeStoreText(*values));
    } catch (...) {
        fault();  // what was read as text can be written as text
    }
    auto again = decodeStoreText(written);
    if (!again || again->map() != values->map()) fault();
    if (textOf(encodeStoreText(*again)) != written) fault();
    return 0;
}
