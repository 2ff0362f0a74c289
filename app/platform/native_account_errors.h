// The exceptions of the player-account flows (sign-in, ticket exchange, sign-out, deletion). Each
// has one fixed text, or the text given where it is raised; none carries a token, code, ticket or
// key, so a message may be shown or logged as it is. The facades of the account runtime turn
// them into result values by their exact class.
#pragma once

#include "app/config/account_errors.h"

namespace vaylo {

class NativeAccountSignInCancelledException : public AccountError {
public:
    NativeAccountSignInCancelledException() : AccountError("Account sign-in was cancelled.") {}

protected:
    explicit NativeAccountSignInCancelledException(const char* text) : AccountError(text) {}
};

// A cancelled sign-in of a special kind: a newer sign-in or an account change replaced it.
class NativeAccountSignInSupersededException : public NativeAccountSignInCancelledException {
public:
    NativeAccountSignInSupersededException()
        : NativeAccountSignInCancelledException("A newer account sign-in replaced this one.") {}
};

class NativeAccountSessionEndedException : public AccountError {
public:
    NativeAccountSessionEndedException()
        : AccountError("The account session on this device has ended.") {}
};

class NativeAccountOfflineException : public AccountError {
public:
    NativeAccountOfflineException() : AccountError("The account session is not connected.") {}
};

class NativeAccountDeletionNotConfirmedException : public AccountError {
public:
    NativeAccountDeletionNotConfirmedException()
        : AccountError("No account deletion finished for this request.") {}
};

class NativeAccountDeletionOtherAccountException : public AccountError {
public:
    NativeAccountDeletionOtherAccountException()
        : AccountError("The deleted Brindle account is not the one this device is signed in to.") {}
};

class NativeAccountProtocolException : public AccountError {
public:
    using AccountError::AccountError;
};

class NativeAccountConfigurationException : public AccountError {
public:
    using AccountError::AccountError;
};

// The loopback sign-in ended without an answer because the user (or a newer attempt) cancelled.
class DesktopOidcSignInCancelled : public AccountError {
public:
    DesktopOidcSignInCancelled() : AccountError("Desktop sign-in was cancelled.") {}
};

// The loopback sign-in failed; the text says why (never the callback's query).
class DesktopOidcCallbackException : public AccountError {
public:
    using AccountError::AccountError;
};

}  // namespace vaylo
