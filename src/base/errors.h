#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nuv {

// Failures carry a fixed English sentence as what(). The kind decides how the
// failure prints on a screen (printedText), e.g. "Bad state: <message>".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The message as the user sees it, with the kind's prefix.
    virtual std::string printed() const { return what(); }
    // The text for the diagnostics log: the printed form, unless the failure
    // has a technical form of its own that tells a developer more (the RPC
    // client's transport failures: the method and the client's reason).
    virtual std::string logged() const { return printed(); }
};

// A chain, node or gate refusal; a call made in the wrong state.
class StateError : public Error {
public:
    using Error::Error;
    std::string printed() const override { return std::string("Bad state: ") + what(); }
};

// A broken invariant of the caller's input. what() is the bare message; an
// error raised for one named argument also carries that name and, where it
// helps, the rejected value already written as text (see quotedValue).
//
// Printed forms, one for the whole program:
//   message only:            Invalid argument(s): <message>
//   with a name:             Invalid argument(s) (<name>): <message>
//   with a name and a value: Invalid argument (<name>): <message>: <value>
//   a name and a value only:  Invalid argument (<name>): <value>
class ArgumentError : public Error {
public:
    using Error::Error;
    ArgumentError(std::string name, const std::string& message);
    ArgumentError(std::string name, const std::string& message, std::string valueText);

    const std::string& name() const { return name_; }
    // The rejected value as printed, empty when none was given.
    const std::string& valueText() const { return valueText_; }
    bool hasValue() const { return hasValue_; }

    std::string printed() const override;

    // A text value as it appears in the printed form: in double quotes, with
    // quotes, backslashes and control characters escaped.
    static std::string quotedValue(const std::string& text);

private:
    std::string name_;
    std::string valueText_;
    bool hasValue_ = false;
};

// An index or length outside its allowed range. With a name and the value:
// "RangeError (<name>): <message naming the bounds>: <value>".
class RangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
    std::string printed() const override;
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

// The text of any exception for the diagnostics log: logged() for our own
// errors, the bare what() for anything else. Screens show printedText or
// errorText; debug lines print this.
std::string logText(const std::exception& error);

// A failure's sentence inside another one: without the full stops (and
// spaces) it ends with, so that "(<cause>)." or "<cause>; ..." has one stop.
std::string withoutFullStop(std::string_view text);

// A clause as the start of a sentence: its first letter capitalised.
std::string capitalized(std::string text);

// The text of a failure where the prediction engine and workspace store it or
// embed it in another message: a format error's text is its bare message, an
// argument error's its printed form (name, message and value), a state error's
// "Bad state: " and its message; anything else its what().
std::string errorText(const std::exception& error);

}  // namespace nuv
