// A block's event list (System Events) from arbitrary bytes. A decode either
// fails with a format error or yields records that encode canonically: the
// bytes re-decode to an equal list, encode again to the same bytes, and the
// size hint matches. Any other failure is a fault.

#include "base/errors.h"
#include "nuv/types/frame_system/event_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using nuv::types::frame_system::EventRecordsCodec;

[[noreturn]] void fault() {
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EventRecordsCodec::Value records;
    try {
        records = nuv::scale::decode<EventRecordsCodec>(nuv::ByteView(data, size));
    } catch (const nuv::FormatError&) {
        return 0;
    }
    const nuv::Bytes first = nuv::scale::encode<EventRecordsCodec>(records);
    if (EventRecordsCodec::sizeHint(records) != first.size()) fault();
    if (first.size() > size) fault();  // canonical bytes are never longer than what was read
    const auto again = nuv::scale::decode<EventRecordsCodec>(first);
    if (!(again == records)) fault();
    if (EventRecordsCodec::hash(again) != EventRecordsCodec::hash(records)) fault();
    if (nuv::scale::encode<EventRecordsCodec>(again) != first) fault();
    if (!(EventRecordsCodec::toJson(again) == EventRecordsCodec::toJson(records))) fault();
    return 0;
}
