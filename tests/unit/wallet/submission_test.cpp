// What a submission reports once its bytes left the wallet: every outcome
// short of a hash or a refusal may still be on its way to the chain.
#include "rpc/rpc_errors.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "wallet/signing.h"

#include <gtest/gtest.h>

namespace submission_test {

namespace {

using namespace std::chrono_literals;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
using nuv::wallet::MaybeSubmittedError;

// The form a caller gets for an accepted submission: 0x and 64 lower-case hex digits, which is 32
// bytes.
const std::string kHash = "0x" + std::string(64, 'a');

// Each case scripts one reply for the submission call and tells the outcomes apart by exception
// type: a MaybeSubmittedError must carry the case's message, and a case with a null message must
// fail with something else.
TEST(SubmitExtrinsicTest, EveryFailureAfterSendingSaysItMayHaveBeenSubmitted) {
    using nuv::rpc::RpcConnectionError;
    const struct {
        const char* name;
        FakeReply reply;
        const char* message;  // of a MaybeSubmittedError; none: another failure
    } cases[] = {
        {"a number", FakeReply::result(12345), nuv::wallet::kMaybeSubmittedUnreadableMessage},
        {"a short hash", FakeReply::result("0x1234"), nuv::wallet::kMaybeSubmittedUnreadableMessage},
        {"an object", FakeReply::result(nuv::rpc::Json::object()), nuv::wallet::kMaybeSubmittedUnreadableMessage},
        {"not hex", FakeReply::result("0x" + std::string(64, 'z')), nuv::wallet::kMaybeSubmittedUnreadableMessage},
        {"neither result nor error",
         FakeReply::fail(std::make_exception_ptr(nuv::rpc::RpcProtocolError("author_submitExtrinsic"))),
         nuv::wallet::kMaybeSubmittedUnreadableMessage},
        // What the client reports for a 100 MB answer: it closes the connection.
        {"an answer too large to take",
         FakeReply::fail(std::make_exception_ptr(RpcConnectionError(
             RpcConnectionError::Kind::closed, "author_submitExtrinsic",
             "the node sent a message larger than 16 MiB, the most this wallet accepts"))),
         nuv::wallet::kMaybeSubmittedClosedMessage},
        {"no answer in time",
         FakeReply::fail(std::make_exception_ptr(nuv::rpc::RpcTimeoutError("author_submitExtrinsic", 20s))),
         nuv::wallet::kMaybeSubmittedMessage},
        // Nothing left the wallet, or the node refused it: said as it is.
        {"a refusal", FakeReply::error(1010, "Invalid Transaction", "Stale"), nullptr},
        {"never sent",
         FakeReply::fail(std::make_exception_ptr(
             RpcConnectionError(RpcConnectionError::Kind::notOpen, "author_submitExtrinsic", "not opened"))),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case keeps its count of calls to that case alone.
        auto rpc = std::make_shared<FakeRpcClient>();
        rpc->script("author_submitExtrinsic", c.reply);
        try {
            runTask(nuv::wallet::submitExtrinsic(rpc, nuv::Bytes{0x01, 0x02}));
            // Reached when the submission returned a value. ADD_FAILURE does not throw, so the
            // count of calls below is still checked.
            ADD_FAILURE() << "no failure";
        } catch (const MaybeSubmittedError& e) {
            // This check does not end the test when it fails, so the pointer is tested again
            // before the texts are compared.
            EXPECT_NE(c.message, nullptr) << e.what();
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
            // The printed form must carry the advice as well, whichever of the three messages the
            // error holds.
            EXPECT_NE(nuv::printedText(e).find("may have been submitted; check the activity history"),
                      std::string::npos);
        } catch (const std::exception& e) {
            // Handlers are tried in order, so a MaybeSubmittedError never gets here; what does
            // must belong to a case without a message.
            EXPECT_EQ(c.message, nullptr) << e.what();
        }
        // One call even after a failure: the submission is not repeated, as the first one may
        // already be on its way.
        EXPECT_EQ(rpc->callsOf("author_submitExtrinsic").size(), 1u);
    }

    auto rpc = std::make_shared<FakeRpcClient>();
    // The node answers with upper-case digits and the caller gets lower-case ones, so hashes can
    // be compared as plain text.
    rpc->script("author_submitExtrinsic", FakeReply::result("0x" + std::string(64, 'A')));
    EXPECT_EQ(runTask(nuv::wallet::submitExtrinsic(rpc, nuv::Bytes{0x01})), kHash);
}

}  // namespace

}  // namespace submission_test
