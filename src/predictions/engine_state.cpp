/*
 * Lets one submission be live at a time: admitting puts its intent key into a shared set and
 * returns a move-only lease, whose release erases the key.
 */
#include "predictions/engine_state.h"

#include "predictions/lifecycle_record.h"

#include <utility>

namespace nuv::predictions {

ActiveIntentLease::ActiveIntentLease(ActiveIntentLease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), key_(std::move(other.key_)) {}

ActiveIntentLease& ActiveIntentLease::operator=(ActiveIntentLease&& other) noexcept {
    if (this != &other) {
        // Gives back the key this lease already holds; overwriting owner_ first would leave that
        // key in the set and refuse every later admit.
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        key_ = std::move(other.key_);
    }
    return *this;
}

void ActiveIntentLease::release() {
    if (!owner_) return;
    owner_->keys_.erase(key_);
    owner_ = nullptr;
}

ActiveIntentLease ActiveIntents::admit(const std::string& intentKey) {
    if (!keys_.empty()) throw DuplicateSubmissionException();
    keys_.insert(intentKey);
    return ActiveIntentLease(this, intentKey);
}

}  // namespace nuv::predictions
