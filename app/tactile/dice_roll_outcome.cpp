/*
 * Holds the faces of one throw in die order. Equality and hashing both work on a sorted copy, so
 * two throws that differ only in which die showed which face compare and hash alike. Text forms
 * keep the original order.
 */
#include "app/tactile/dice_roll_outcome.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace vaylo {

std::string listText(const std::vector<int>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

int DiceRollOutcome::total() const {
    // The sum starts from an int 0, so it is an int sum. An empty outcome totals 0.
    return std::accumulate(m_faces.begin(), m_faces.end(), 0);
}

std::vector<int> DiceRollOutcome::sortedFaces() const {
    // The copy is sorted, so m_faces keeps its die order for faces() and toString().
    std::vector<int> sorted = m_faces;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool DiceRollOutcome::operator==(const DiceRollOutcome& other) const {
    return sortedFaces() == other.sortedFaces();
}

std::size_t DiceRollOutcome::hash() const {
    // Ordered hash of the sorted faces, so it agrees with equality.
    std::size_t h = 17;
    for (int face : sortedFaces()) {
        // Hashing the sorted faces in order gives [3, 5] and [5, 3] the same hash, as operator==
        // requires.
        h = h * 31 + std::hash<int>{}(face);
    }
    return h;
}

std::string DiceRollOutcome::toString() const {
    return "DiceRollOutcome(" + listText(m_faces) + ", total " + std::to_string(total()) + ")";
}

}  // namespace vaylo
