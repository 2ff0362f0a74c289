// Errors raised by the app's value types and models. An argument error carries the offending
// argument's name, a fixed message ("Cannot be empty") and the offending value as text, so callers
// and tests can tell which check failed without parsing the text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vaylo {

class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(std::string name, std::string message, std::string value)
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

// An index outside its valid range [minValue, maxValue].
class RangeError : public std::out_of_range {
public:
    RangeError(std::string name, std::int64_t value, std::int64_t minValue, std::int64_t maxValue)
        : std::out_of_range("RangeError (" + name + "): Invalid value: Not in inclusive range " +
                            std::to_string(minValue) + ".." + std::to_string(maxValue) + ": " +
                            std::to_string(value)),
          m_name(std::move(name)),
          m_value(value),
          m_min(minValue),
          m_max(maxValue) {}

    const std::string& name() const { return m_name; }
    std::int64_t value() const { return m_value; }
    std::int64_t minValue() const { return m_min; }
    std::int64_t maxValue() const { return m_max; }

private:
    std::string m_name;
    std::int64_t m_value;
    std::int64_t m_min;
    std::int64_t m_max;
};

// Misuse of an object in its current state (a stage not mounted, a phase that forbids the call).
class StateError : public std::logic_error {
public:
    explicit StateError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace vaylo
