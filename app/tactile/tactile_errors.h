// Errors raised by the tactile value types. An argument error carries the offending argument's
// name, a fixed message ("Cannot be empty") and the offending value as text, so callers and tests
// can tell which check failed without parsing the text.
#pragma once

#include <stdexcept>
#include <string>

namespace vaylo {

class TactileArgumentError : public std::invalid_argument {
public:
    TactileArgumentError(std::string name, std::string message, std::string value)
        : std::invalid_argument("Invalid argument (" + name + "): " + message + ": " + value),
          m_name(std::move(name)),
          m_message(std::move(message)),
          m_value(std::move(value)) {}

    const std::string& name() const { return m_name; }
    const std::string& message() const { return m_message; }
    const std::string& value() const { return m_value; }

private:
    std::string m_name;
    std::string m_message;
    std::string m_value;
};

// Misuse of a tactile object in its current state (for example a face its die does not have).
class TactileStateError : public std::logic_error {
public:
    explicit TactileStateError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace vaylo
