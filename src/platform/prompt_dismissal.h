#pragma once
// The asking side's way to end a prompt it no longer wants answered: the
// prompt open when dismiss() is called closes as if the user had dismissed it
// (no answer), and one asked afterwards does not open at all. One-shot.
//
//   auto dismissal = std::make_shared<PromptDismissal>();
//   ... hand it to the prompt, then later:
//   dismissal->dismiss();
//
// The prompt's side:
//   PromptDismissal::Registration closing = dismissal->onDismiss([dialog] { dialog->close(); });
//   ... the dialog's wait; `closing` unregisters as it goes.

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace nuv::platform {

class PromptDismissal : public std::enable_shared_from_this<PromptDismissal> {
public:
    // A callback's hold on the dismissal: it runs only while this lives.
    class Registration {
    public:
        Registration() = default;
        ~Registration() { reset(); }
        Registration(Registration&& other) noexcept
            : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}
        Registration& operator=(Registration&& other) noexcept {
            if (this != &other) {
                reset();
                owner_ = std::move(other.owner_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

        void reset() {
            if (auto owner = owner_.lock()) owner->callbacks_.erase(id_);
            owner_.reset();
            id_ = 0;
        }

    private:
        friend class PromptDismissal;
        Registration(std::weak_ptr<PromptDismissal> owner, int id) : owner_(std::move(owner)), id_(id) {}
        std::weak_ptr<PromptDismissal> owner_;
        int id_ = 0;
    };

    bool dismissed() const { return dismissed_; }

    // Runs every registered callback once, in the order of registration;
    // nothing when already dismissed.
    void dismiss() {
        if (dismissed_) return;
        dismissed_ = true;
        auto callbacks = std::exchange(callbacks_, {});
        for (auto& [id, callback] : callbacks) callback();
    }

    // Runs the callback when dismissed, at once when that has happened
    // already. Must be made through a shared_ptr.
    [[nodiscard]] Registration onDismiss(std::function<void()> callback) {
        if (dismissed_) {
            callback();
            return {};
        }
        const int id = ++lastId_;
        callbacks_.emplace(id, std::move(callback));
        return Registration(weak_from_this(), id);
    }

private:
    bool dismissed_ = false;
    int lastId_ = 0;
    std::map<int, std::function<void()>> callbacks_;
};

}  // namespace nuv::platform
