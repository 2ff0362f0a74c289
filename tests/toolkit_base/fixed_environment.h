// An environment given as a table, for code that reads variables through an EnvironmentLookup.
#pragma once

#include "toolkit/core/session_bus_probe.h"

#include <map>
#include <optional>
#include <string>

namespace vaylo::test {

inline EnvironmentLookup fixedEnvironment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        if (it == variables.end())
            return std::nullopt;
        return it->second;
    };
}

}  // namespace vaylo::test
