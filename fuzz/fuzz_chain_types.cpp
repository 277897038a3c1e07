// The decodable chain types and the call encoder from arbitrary bytes. The
// first byte picks the target; the rest is its input.
//  - decoders: a decode either fails with a format error or yields a value that
//    encodes canonically (re-decodes equal, encodes to the same bytes, size
//    hint exact, equal JSON and hash);
//  - calls: a RuntimeCall built from the bytes either encodes to exactly its
//    size hint or is refused with an argument error, writing nothing.

#include "base/errors.h"
#include "nuv/types/frame_system/account_info.h"
#include "nuv/types/frame_system/event_record.h"
#include "nuv/types/nuv_runtime/runtime_call.h"
#include "nuv/types/nuv_runtime/runtime_event.h"
#include "nuv/types/pallet_staking/nominations.h"
#include "nuv/types/pallet_staking/staking_ledger.h"
#include "nuv/types/sp_runtime/dispatch_error.h"
#include "nuv/types/sp_runtime/multiaddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace nuv;
using namespace nuv::types;

[[noreturn]] void fault() {
    std::abort();
}

template <class C>
void roundTrip(ByteView input) {
    typename C::Value value;
    try {
        value = scale::decode<C>(input);
    } catch (const FormatError&) {
        return;
    }
    const Bytes first = scale::encode<C>(value);
    if (C::sizeHint(value) != first.size() || first.size() > input.size()) fault();
    const auto again = scale::decode<C>(first);
    if (!(again == value) || C::hash(again) != C::hash(value)) fault();
    if (scale::encode<C>(again) != first) fault();
    if (!(C::toJson(again) == C::toJson(value))) fault();
}

// Reads bytes off the front of the input; zeros once it runs out.
class Source {
public:
    explicit Source(ByteView data) : data_(data) {}
    std::uint8_t byte() { return pos_ < data_.size() ? data_[pos_++] : 0; }
    Bytes bytes(std::size_t n) {
        Bytes out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(byte());
        return out;
    }
    // Up to 136 bits, so amounts beyond u128 are tried too.
    scale::BigInt amount() {
        scale::BigInt value = 0;
        const std::size_t n = byte() % 18;
        for (std::size_t i = 0; i < n; ++i) value = (value << 8) | byte();
        return value;
    }
    sp_runtime::MultiAddress address() {
        using M = sp_runtime::MultiAddress;
        switch (byte() % 5) {
            case 0: return M::Id{bytes(30 + byte() % 4)};  // sometimes not 32 bytes
            case 1: return M::Index{amount()};
            case 2: return M::Raw{bytes(byte() % 70)};
            case 3: return M::Address32{bytes(32)};
            default: return M::Address20{bytes(19 + byte() % 3)};
        }
    }

private:
    ByteView data_;
    std::size_t pos_ = 0;
};

nuv_runtime::RuntimeCall buildCall(Source& src) {
    namespace balances = pallet_balances::pallet;
    namespace staking = pallet_staking::pallet::pallet;
    namespace ai = pallet_ai_predictions::pallet;
    using nuv_runtime::RuntimeCall;
    switch (src.byte() % 8) {
        case 0: return RuntimeCall::Balances{balances::Call::TransferAllowDeath{src.address(), src.amount()}};
        case 1: return RuntimeCall::Staking{staking::Call::Bond{src.amount(), pallet_staking::RewardDestination::Staked{}}};
        case 2: return RuntimeCall::Staking{staking::Call::BondExtra{src.amount()}};
        case 3: return RuntimeCall::Staking{staking::Call::Unbond{src.amount()}};
        case 4: {
            std::vector<sp_runtime::MultiAddress> targets;
            for (std::size_t n = src.byte() % 20; n > 0; --n) targets.push_back(src.address());
            return RuntimeCall::Staking{staking::Call::Nominate{std::move(targets)}};
        }
        case 5: return RuntimeCall::Staking{staking::Call::Chill{}};
        case 6:
            return RuntimeCall::AiPredictions{ai::Call::StakeOnPredictionOutcomeSide{
                src.amount(), src.byte() % 2 ? pallet_ai_predictions::PredictionOutcomeSide::no
                                             : pallet_ai_predictions::PredictionOutcomeSide::yes,
                src.amount()}};
        default: return RuntimeCall::AiPredictions{ai::Call::ClaimPredictionMarketPayout{src.amount()}};
    }
}

void encodeCall(ByteView input) {
    Source src(input);
    const nuv_runtime::RuntimeCall call = buildCall(src);
    scale::Output out;
    out.pushByte(0xee);
    try {
        nuv_runtime::RuntimeCallCodec::encodeTo(call, out);
    } catch (const ArgumentError&) {
        if (out.size() != 1) fault();  // a refused encode leaves nothing behind
        return;
    }
    if (out.size() != 1 + call.sizeHint()) fault();
    if (Bytes(out.bytes().begin() + 1, out.bytes().end()) != call.encode()) fault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ByteView input(data + 1, size - 1);
    switch (data[0] % 9) {
        case 0: roundTrip<nuv_runtime::RuntimeEventCodec>(input); break;
        case 1: roundTrip<frame_system::EventRecordCodec>(input); break;
        case 2: roundTrip<frame_system::EventRecordsCodec>(input); break;
        case 3: roundTrip<sp_runtime::DispatchErrorCodec>(input); break;
        case 4: roundTrip<frame_system::AccountInfoCodec>(input); break;
        case 5: roundTrip<pallet_staking::StakingLedgerCodec>(input); break;
        case 6: roundTrip<pallet_staking::NominationsCodec>(input); break;
        case 7: roundTrip<sp_runtime::MultiAddressCodec>(input); break;
        default: encodeCall(input); break;
    }
    return 0;
}
