// What the live submission's panel says when the connection closes, in each
// state of the journal record: what will settle the record, and when.

#include "workspace/live_submission.h"

#include "predictions/enum_names.h"
#include "unit/predictions/records_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace live_submission_test {

namespace {

using namespace nuv;
using S = predictions::TransactionLifecycleState;
using Live = workspace::Phase6bLiveSubmission;

const platform::WallTime kLostAt{std::chrono::seconds(1'740'900'000)};  // 07:20:00 UTC

TEST(LiveSubmissionViewTest, ALostConnectionSaysWhatSettlesTheRecordInItsState) {
    const std::string lost = "The connection to the node was lost at 07:20:00 UTC, ";
    const std::string uncertain = lost + "after the transaction was handed to it: its outcome is uncertain. ";
    const std::string byDeadline =
        uncertain + "The watch cannot report it any more: once the deadline passes, the record stays "
                    "unknownNeedsVerification, and Verify in the Diagnostics tab settles it against the chain. Do "
                    "not resubmit.";
    const struct {
        S state;
        std::string warning;
    } cases[] = {
        {S::awaitingAuthentication, lost + "before the transaction was handed to it. The submission stops."},
        {S::signing, lost + "before the transaction was handed to it. The submission stops."},
        // The watch request fails with the connection: the runner settles the
        // record at once, not at the deadline.
        {S::submitting, uncertain + "The node's answer to the hand-over never came, so the record is made "
                                    "unknownNeedsVerification now, and Verify in the Diagnostics tab settles it "
                                    "against the chain. Do not resubmit."},
        // The watch was open: the runner waits for the deadline.
        {S::submitted, byDeadline},
        {S::inBlock, byDeadline},
        {S::unknownNeedsVerification, uncertain + "The record is unknownNeedsVerification: Verify in the Diagnostics "
                                                  "tab settles it against the chain. Do not resubmit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(predictions::enumName(c.state)));
        Live live;
        live.begin("AiPredictions.stake_on_prediction_outcome_side");
        live.setRecord(test::recordIn(c.state));
        live.setConnection(Live::Connection::lost, kLostAt);
        const workspace::Phase6bLiveSubmissionView v = live.view(kLostAt);
        EXPECT_EQ(v.record, "Journal record: " + std::string(predictions::enumName(c.state)));
        EXPECT_EQ(v.warning, c.warning);
    }
}

}  // namespace

}  // namespace live_submission_test
