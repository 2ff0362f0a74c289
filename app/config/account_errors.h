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

// A request stopped by its caller or by closing its client. It carries the request's origin and
// path (never its query); its text names neither, since error texts may reach a screen or a log.
class AccountHttpAbortedError : public AccountError {
public:
    explicit AccountHttpAbortedError(std::string url)
        : AccountError("Account HTTP request was aborted"), m_url(std::move(url)) {}
    const std::string& url() const { return m_url; }

private:
    std::string m_url;
};

// No complete answer arrived: the connection failed before a status line (refused, reset, TLS
// failure) or broke off during the body. An answer with an error status is not one of these.
class AccountNetworkError : public AccountError {
public:
    using AccountError::AccountError;
};

}  // namespace vaylo
