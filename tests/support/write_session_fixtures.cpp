// Writes the session fixtures' encoded checkpoints into a directory: the
// checkpoint decoder's fuzz seeds (fuzz/corpus/fuzz_checkpoint) and stored
// checkpoints for trying a restore by hand.
// Usage: write_session_fixtures DIR

#include "support/session_fixtures.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    using namespace nuv::workspace::fixtures;
    const std::pair<const char*, std::string> files[] = {
        {"valid-stage08-stake-yes.json", checkpointAtStakeYes().encode()},
        {"valid-stage08-pending-stake.json", checkpointWithPendingStake().encode()},
        {"valid-stage13-claim.json", checkpointAtClaim().encode()},
        {"valid-finished.json", finishedCheckpoint().encode()},
    };
    for (const auto& [name, text] : files) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out << text;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
