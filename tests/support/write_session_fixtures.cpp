// Writes the session fixtures' encoded checkpoints into a directory: the
// checkpoint decoder's fuzz seeds (fuzz/corpus/fuzz_checkpoint) and stored
// checkpoints for trying a restore by hand; with a second directory, also
// journals of the fixtures' session calls as this build writes them (the
// journal decoder's seeds, fuzz/corpus/fuzz_lifecycle_journal).
// Usage: write_session_fixtures CHECKPOINT_DIR [JOURNAL_DIR]

#include "base/json_text.h"
#include "predictions/lifecycle_codec.h"
#include "support/session_fixtures.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nuv::workspace::fixtures;
using nuv::predictions::TransactionLifecycleCodec;
using nuv::predictions::TransactionLifecycleRecord;
using State = nuv::predictions::TransactionLifecycleState;
using Files = std::vector<std::pair<std::string, std::string>>;

bool write(const std::string& dir, const Files& files) {
    for (const auto& [name, text] : files) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << text;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

Files journals() {
    const auto at = [](int minute) { return stageTime(nuv::workspace::Phase6bTestStage::stakeYesFromAccountA) + std::chrono::minutes(minute); };
    SessionCall failed;
    failed.state = State::failed;
    SessionCall unknown;
    unknown.state = State::unknownNeedsVerification;
    // A draft of another stake: one intent is never unresolved twice.
    SessionCall signing;
    signing.state = State::signing;
    signing.arguments["amount"] = "2000000000000000000";
    SessionCall no;
    no.arguments = nuv::predictions::Json{{"token_id", "0"}, {"side", "No"}, {"amount", "1000000000000000000"}};
    no.signer = kAccountB;
    const std::vector<TransactionLifecycleRecord> calls = {
        sessionCallRecord(SessionCall{}, at(0)), sessionCallRecord(failed, at(1)), sessionCallRecord(unknown, at(2)),
        sessionCallRecord(signing, at(3)), sessionCallRecord(no, at(4))};
    // A record of the first schema, as an older build wrote it.
    nuv::predictions::Json legacy = calls[0].toJson();
    legacy["schemaVersion"] = 1;
    legacy.erase("requiresPostStateVerification");
    nuv::predictions::Json legacyJournal = {{"schemaVersion", 1}, {"records", {legacy}}};
    // Arguments of 100 nested objects of 9 members, the first holding the
    // next level, the deepest over 2,000 one-letter strings: a reader that
    // copies what it has read as an object grows costs depth times size.
    std::string grown;
    for (int level = 0; level < 100; ++level) grown += R"({"next":)";
    grown += "[";
    for (int i = 0; i < 2000; ++i) grown += R"("a",)";
    grown.back() = ']';
    for (int level = 0; level < 100; ++level) {
        for (int m = 0; m < 8; ++m) grown += R"(,"m)" + std::to_string(m) + R"(":)" + std::to_string(m);
        grown += "}";
    }
    SessionCall deep;
    deep.arguments = nuv::readJsonText(grown);
    return {
        {"empty.json", TransactionLifecycleCodec::encode({})},
        {"session-calls.json", TransactionLifecycleCodec::encode(calls)},
        {"succeeded.json", TransactionLifecycleCodec::encode({calls[0]})},
        {"unknown.json", TransactionLifecycleCodec::encode({calls[2]})},
        {"schema-1.json", legacyJournal.dump()},
        {"hostile-grown-under-nesting.json", TransactionLifecycleCodec::encode({sessionCallRecord(deep, at(5))})},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s CHECKPOINT_DIR [JOURNAL_DIR]\n", argv[0]);
        return 2;
    }
    const Files checkpoints = {
        {"valid-stage08-stake-yes.json", checkpointAtStakeYes().encode()},
        {"valid-stage08-pending-stake.json", checkpointWithPendingStake().encode()},
        {"valid-stage13-claim.json", checkpointAtClaim().encode()},
        {"valid-finished.json", finishedCheckpoint().encode()},
    };
    if (!write(argv[1], checkpoints)) return 1;
    if (argc == 3 && !write(argv[2], journals())) return 1;
    return 0;
}
