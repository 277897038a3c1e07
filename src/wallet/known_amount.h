#pragma once
// An amount read from the node, or the reason it was not: the one value
// behind every balance and bonded amount a screen shows, so that an amount
// that was not read is never a number and the screen can say why.
//
//   KnownAmount balance;                                   // not read yet, no reason
//   balance = KnownAmount::unknown("Not connected to Nuv node.");
//   balance = free;                                        // read: known
//   if (balance) text = formatNuv(*balance); else note = balance.reason();

#include "wallet/amounts.h"

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace nuv::wallet {

class KnownAmount {
public:
    // Not known, and no reason yet: nothing was read.
    KnownAmount() = default;
    // Known: an amount, or anything that converts to one (an arithmetic
    // expression of amounts, an integer; not a flag).
    template <typename T>
        requires std::convertible_to<T, Amount> && (!std::same_as<std::remove_cvref_t<T>, bool>)
    KnownAmount(T&& value) : value_(Amount(std::forward<T>(value))) {}  // NOLINT: a read amount is a known one

    // Not known, and why (a sentence or a clause, as its screen shows it).
    static KnownAmount unknown(std::string reason) {
        KnownAmount amount;
        amount.reason_ = std::move(reason);
        return amount;
    }

    bool known() const { return value_.has_value(); }
    explicit operator bool() const { return known(); }
    // Only when known (else std::bad_optional_access).
    const Amount& operator*() const { return value_.value(); }
    // The amount, none when it is not known.
    const std::optional<Amount>& value() const { return value_; }
    // Why it is not known; empty when it is, or when nothing was read yet.
    const std::string& reason() const { return reason_; }

    bool operator==(const KnownAmount&) const = default;

private:
    std::optional<Amount> value_;
    std::string reason_;
};

}  // namespace nuv::wallet
