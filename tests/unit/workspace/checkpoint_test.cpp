#include "support/session_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace nuv::workspace;

TEST(CheckpointTest, EncodeDecodeEncodeIsByteIdentical) {
    for (const auto& checkpoint :
         {fixtures::checkpointAtStakeYes(), fixtures::checkpointAtClaim(), fixtures::finishedCheckpoint()}) {
        const std::string text = checkpoint.encode();
        EXPECT_EQ(Phase6bTestSessionCheckpoint::decode(text).encode(), text);
    }
}

}  // namespace
