#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace nuv {

// Failures carry a fixed English sentence as what(). The kind decides how the
// failure prints on a screen (printedText), e.g. "Bad state: <message>".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The message as the user sees it, with the kind's prefix.
    virtual std::string printed() const { return what(); }
};

// A chain, node or gate refusal; a call made in the wrong state.
class StateError : public Error {
public:
    using Error::Error;
    std::string printed() const override { return std::string("Bad state: ") + what(); }
};

// A broken invariant of the caller's input.
class ArgumentError : public Error {
public:
    using Error::Error;
    std::string printed() const override { return std::string("Invalid argument(s): ") + what(); }
};

// An index or length outside its allowed range.
class RangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
    std::string printed() const override { return std::string("RangeError: ") + what(); }
};

// Unreadable persisted data, metadata or wire data.
class FormatError : public Error {
public:
    using Error::Error;
    std::string printed() const override { return std::string("FormatException: ") + what(); }
};

// Input that ended in the middle of a value.
class InputExhaustedError : public FormatError {
public:
    using FormatError::FormatError;
};

// A cryptographic check that failed (wrong key, damaged data).
class AuthenticationError : public Error {
public:
    using Error::Error;
    std::string printed() const override { return std::string("Authentication failed: ") + what(); }
};

// The printed form of any exception: the kind's prefix and the message for our
// own errors, the bare what() for anything else.
std::string printedText(const std::exception& error);

}  // namespace nuv
