// Errors raised by the wheel's spin model. Each carries the offending argument's name and value so
// that a caller (or a test) can tell which check failed without parsing the text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vaylo {

// A bad argument: its name, a fixed message ("must be finite") and the value as text.
class Wheel3dArgumentError : public std::invalid_argument {
public:
    Wheel3dArgumentError(std::string name, std::string message, std::string value)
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
class Wheel3dRangeError : public std::out_of_range {
public:
    Wheel3dRangeError(std::string name, std::int64_t value, std::int64_t minValue,
                      std::int64_t maxValue)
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

// An operation that the model's current phase does not allow.
class Wheel3dStateError : public std::logic_error {
public:
    explicit Wheel3dStateError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace vaylo
