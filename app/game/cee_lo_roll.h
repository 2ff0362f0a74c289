// Cee-lo ranking of one throw of three d6: one of five classic hands, with the texts the dice
// roll screen shows, shares and records. Two hands are never compared.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vaylo {

enum class CeeLoRollKind { instantWin, triple, point, instantLoss, reroll };

std::string toString(CeeLoRollKind kind);  // "CeeLoRollKind.triple"

struct CeeLoRoll {
    CeeLoRollKind kind = CeeLoRollKind::reroll;
    std::vector<int> faces;          // the thrown faces, sorted ascending
    std::optional<int> point;        // the unmatched die of a point hand only
    std::optional<int> tripleValue;  // the face of a triple only

    // Refuses anything but exactly three faces of 1..6 ("rolledFaces"). The argument is not
    // reordered.
    static CeeLoRoll evaluate(const std::vector<int>& rolledFaces);

    std::string heroText() const;
    std::string eyebrowText() const;
    std::string description() const;
    std::string shareText() const;  // heroText + " (" + faces joined by " · " + ")"

    bool operator==(const CeeLoRoll&) const = default;
};

}  // namespace vaylo
