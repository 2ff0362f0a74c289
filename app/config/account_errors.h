// The error kinds of the account layer. Each carries one fixed text; none ever carries a token,
// key or credential, so a message may be logged or shown as it is.
#pragma once

#include <QtGlobal>

#include <stdexcept>
#include <string>

namespace vaylo {

class AccountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input (a stored record, a server answer, a setting) that does not have the required form.
class AccountFormatError : public AccountError {
public:
    using AccountError::AccountError;
};

// An operation asked of an object in a state that does not allow it.
class AccountStateError : public AccountError {
public:
    using AccountError::AccountError;
};

class AccountArgumentError : public AccountError {
public:
    using AccountError::AccountError;
};

// A whole-call deadline passed.
class AccountTimeoutError : public AccountError {
public:
    AccountTimeoutError(const std::string& message, qint64 deadlineMs)
        : AccountError(message), m_deadlineMs(deadlineMs) {}
    qint64 deadlineMs() const { return m_deadlineMs; }

private:
    qint64 m_deadlineMs;
};

// A request stopped by its caller or by closing its client. The text names the request's
// origin and path only (never its query).
class AccountHttpAbortedError : public AccountError {
public:
    using AccountError::AccountError;
};

// The connection failed before a response (refused, reset, TLS failure).
class AccountNetworkError : public AccountError {
public:
    using AccountError::AccountError;
};

}  // namespace vaylo
