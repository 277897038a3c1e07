// The session checkpoint decoder on arbitrary text. A decode either fails with
// one of the program's own errors or yields a checkpoint whose encoding decodes
// and encodes again to the same text (only the size limit may refuse it, since
// compact numbers can come out longer than they were written). Any other
// failure is a fault.

#include "base/errors.h"
#include "workspace/checkpoint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using nuv::workspace::Phase6bTestSessionCheckpoint;

[[noreturn]] void fault() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<Phase6bTestSessionCheckpoint> decoded;
    try {
        decoded = Phase6bTestSessionCheckpoint::decode(text);
    } catch (const nuv::Error&) {
        return 0;  // format errors, and the records' own argument, state and batch refusals
    }
    std::string encoded;
    try {
        encoded = decoded->encode();
    } catch (const nuv::FormatError& e) {
        if (std::strcmp(e.what(), "The session checkpoint is too large.") == 0) return 0;
        fault();
    } catch (const nuv::Error&) {
        fault();
    }
    std::string again;
    try {
        again = Phase6bTestSessionCheckpoint::decode(encoded).encode();
    } catch (const nuv::Error&) {
        fault();
    }
    if (again != encoded) fault();
    return 0;
}
