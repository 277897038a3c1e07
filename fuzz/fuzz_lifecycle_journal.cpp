// The transaction journal's decoder on arbitrary text. A decode either fails
// with one of the program's own errors (the codec's format errors, a record's
// argument or transition errors) or yields records with distinct ids whose
// encoding decodes again to records that encode to the same text. Any other
// failure is a fault.

#include "base/errors.h"
#include "fuzz_support.h"
#include "predictions/lifecycle_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nuv::fuzz::fault;
using nuv::predictions::TransactionLifecycleCodec;
using nuv::predictions::TransactionLifecycleRecord;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TransactionLifecycleRecord> records;
    try {
        records = TransactionLifecycleCodec::decode(text);
    } catch (const nuv::Error&) {
        return 0;
    }
    std::set<std::string> ids;
    for (const auto& record : records) {
        if (!ids.insert(record.id()).second) fault();
    }
    std::string encoded, again;
    try {
        encoded = TransactionLifecycleCodec::encode(records);
        again = TransactionLifecycleCodec::encode(TransactionLifecycleCodec::decode(encoded));
    } catch (const nuv::Error&) {
        fault();
    }
    if (again != encoded) fault();
    return 0;
}
