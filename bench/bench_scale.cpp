// SCALE work of the chain bindings: decoding one block's event list of 1,000
// records and encoding 10,000 balance-transfer calls.
//
// With NUV_BENCH_SCALE_DUMP=<dir> it first writes the inputs it times, for
// bench/compare_scale.mjs to decode and encode the same bytes with
// @polkadot/types: events.bin (the encoded event list) and transfers.bin (the
// 10,000 encoded calls, one after another).

#include "nuv/types/frame_system/event_record.h"
#include "nuv/types/nuv_runtime/runtime_call.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace nuv;
using namespace nuv::types;
using frame_system::EventRecord;
using frame_system::EventRecordsCodec;
using frame_system::Phase;
using nuv_runtime::RuntimeCall;
using nuv_runtime::RuntimeEvent;
using scale::BigInt;

namespace balances = pallet_balances::pallet;
namespace staking = pallet_staking::pallet::pallet;

// The decode benchmark checks its result against this count, and blockEvents() cuts its list to
// it.
constexpr std::size_t kRecords = 1000;
constexpr std::size_t kCalls = 10000;

// A made-up but repeatable 32-byte id: seed 0 gives 1, 8, 15 and so on. Only the low byte of the
// sum is kept, so seeds that differ by 256 give the same account.
Bytes account(std::uint32_t seed) {
    Bytes out(32);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + 1);
    return out;
}

// Whole units with 18 decimals plus a small rest that makes the amounts differ: nuvUnits(1, 7) is
// 1000000000000000007. From 19 units on the value no longer fits 64 bits, hence the big integer.
BigInt nuvUnits(std::uint32_t whole, std::uint32_t extra) {
    return boost::multiprecision::pow(BigInt(10), 18) * whole + extra;
}

// A busy block: per extrinsic the fee withdrawal, the call's event (a transfer,
// every tenth a bond), the fee payment and the dispatch outcome (every 25th a
// module error).
std::vector<EventRecord> blockEvents() {
    std::vector<EventRecord> records;
    const frame_system::DispatchEventInfo info{.weight = {.refTime = 149'000'000, .proofSize = 3'593},
                                               .class_ = frame_support::DispatchClass::normal,
                                               .paysFee = frame_support::Pays::yes};
    // Each pass adds exactly four records, so 1,000 records take 250 extrinsics: 225 transfers and
    // 25 bonds, of which 240 succeed and 10 fail.
    for (std::uint32_t x = 0; records.size() < kRecords; ++x) {
        // Starts at index 1, so no event belongs to extrinsic 0.
        const Phase phase = Phase::ApplyExtrinsic{x + 1};
        const Bytes from = account(x);
        // Adding x gives each extrinsic its own fee, which returns unchanged in the fee payment
        // record below.
        const BigInt fee = BigInt(11'490'000'000'000'000ULL) + x;
        records.push_back({phase, RuntimeEvent::Balances{balances::Event::Withdraw{.who = from, .amount = fee}}, {}});
        if (x % 10 == 9) {
            records.push_back(
                {phase, RuntimeEvent::Staking{staking::Event::Bonded{.stash = from, .amount = nuvUnits(5000, x)}}, {}});
        } else {
            records.push_back({phase,
                               RuntimeEvent::Balances{balances::Event::Transfer{
                                   .from = from, .to = account(x + 1000), .amount = nuvUnits(x + 1, x)}},
                               {}});
        }
        records.push_back({phase,
                           RuntimeEvent::TransactionPayment{pallet_transaction_payment::pallet::Event::TransactionFeePaid{
                               .who = from, .actualFee = fee, .tip = 0}},
                           {}});
        // Independent of the choice above: x = 49 satisfies both conditions and gives a bond with
        // a failed dispatch.
        if (x % 25 == 24) {
            records.push_back(
                {phase,
                 RuntimeEvent::System{frame_system::pallet::Event::ExtrinsicFailed{
                     .dispatchError = sp_runtime::DispatchError::Module{{.index = 12, .error = {5, 0, 0, 0}}},
                     .dispatchInfo = info}},
                 {}});
        } else {
            records.push_back(
                {phase, RuntimeEvent::System{frame_system::pallet::Event::ExtrinsicSuccess{.dispatchInfo = info}}, {}});
        }
    }
    // Changes nothing for 1,000, a multiple of four. With 1,001 the loop would build 1,004 and
    // this would drop the last three.
    records.resize(kRecords);
    return records;
}

// Encoded on the first call and kept, so the dump and the benchmarks work on the very same bytes.
const Bytes& eventBytes() {
    static const Bytes bytes = scale::encode<EventRecordsCodec>(blockEvents());
    return bytes;
}

RuntimeCall transfer(std::uint32_t i) {
    return RuntimeCall::Balances{balances::Call::TransferAllowDeath{.dest = sp_runtime::MultiAddress::Id{account(i)},
                                                                    .value = nuvUnits(1, i)}};
}

// Built once, so that BM_EncodeTransferCalls10000 times the encoding alone and the dump holds the
// same calls.
const std::vector<RuntimeCall>& transfers() {
    static const std::vector<RuntimeCall> calls = [] {
        std::vector<RuntimeCall> out;
        out.reserve(kCalls);
        for (std::uint32_t i = 0; i < kCalls; ++i) out.push_back(transfer(i));
        return out;
    }();
    return calls;
}

void BM_DecodeEventList1000(benchmark::State& state) {
    const Bytes& bytes = eventBytes();
    for (auto _ : state) {
        auto records = scale::decode<EventRecordsCodec>(bytes);
        // Makes sure that a decoder which stops early is not reported as a fast one.
        if (records.size() != kRecords) throw std::logic_error("wrong record count");
        benchmark::DoNotOptimize(records.data());
    }
    // Lets the library print a throughput: the size of the list times the iterations, over the
    // time taken.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_DecodeEventList1000)->Unit(benchmark::kMicrosecond);

// The event list to JSON, as the engine reads events.
void BM_EventListToJson1000(benchmark::State& state) {
    // Decoded before the loop, so only the conversion to JSON is timed.
    const auto records = scale::decode<EventRecordsCodec>(eventBytes());
    for (auto _ : state) {
        auto json = EventRecordsCodec::toJson(records);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_EventListToJson1000)->Unit(benchmark::kMicrosecond);

void BM_EncodeTransferCalls10000(benchmark::State& state) {
    const auto& calls = transfers();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& call : calls) {
            // Each call gets a buffer of its own, released at the end of the pass, so the
            // allocation is part of the time. Summing the sizes gives the encodings a use the
            // optimiser has to respect.
            const Bytes bytes = call.encode();
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_EncodeTransferCalls10000)->Unit(benchmark::kMicrosecond);

// Building each call from its arguments and encoding it, as the transfer
// service does.
void BM_BuildAndEncodeTransferCalls10000(benchmark::State& state) {
    // The arguments are made ahead of the loop, since deriving accounts and powers of ten is not
    // what is measured.
    std::vector<Bytes> accounts;
    std::vector<BigInt> amounts;
    for (std::uint32_t i = 0; i < kCalls; ++i) {
        accounts.push_back(account(i));
        amounts.push_back(nuvUnits(1, i));
    }
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < kCalls; ++i) {
            // The account and the amount are copied into the call on each pass. These copies and
            // the building of the nested variants are what this benchmark adds to the one above.
            const RuntimeCall call = RuntimeCall::Balances{
                balances::Call::TransferAllowDeath{.dest = sp_runtime::MultiAddress::Id{accounts[i]}, .value = amounts[i]}};
            total += call.encode().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BuildAndEncodeTransferCalls10000)->Unit(benchmark::kMicrosecond);

// Replaces a file already there but creates no directory. A failed open leaves the stream in its
// error state, so the check after the write catches that too.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    // The dump comes before the benchmarks and does not replace them; they still run afterwards.
    if (const char* dir = std::getenv("NUV_BENCH_SCALE_DUMP")) {
        writeFile(std::string(dir) + "/events.bin", eventBytes());
        Bytes all;
        for (const auto& call : transfers()) {
            const Bytes bytes = call.encode();
            // No length or separator goes between the calls, so a reader has to decode one to know
            // where the next begins.
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        writeFile(std::string(dir) + "/transfers.bin", all);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
