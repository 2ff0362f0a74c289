// The faces one throw shows, one per die in the order of the set's dice. Equality ignores the
// order of the dice ([3, 5] equals [5, 3]); which faces fit a set is DiceSpec's business.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vaylo {

class DiceRollOutcome {
public:
    DiceRollOutcome() = default;
    explicit DiceRollOutcome(std::vector<int> faces) : m_faces(std::move(faces)) {}

    const std::vector<int>& faces() const { return m_faces; }
    int total() const;
    std::vector<int> sortedFaces() const;

    // Equal when both face lists, sorted ascending, are equal.
    bool operator==(const DiceRollOutcome& other) const;
    std::size_t hash() const;
    std::string toString() const;  // "DiceRollOutcome([3, 5], total 8)"

private:
    std::vector<int> m_faces;
};

std::string listText(const std::vector<int>& values);  // "[3, 5]"

}  // namespace vaylo

template <>
struct std::hash<vaylo::DiceRollOutcome> {
    std::size_t operator()(const vaylo::DiceRollOutcome& o) const { return o.hash(); }
};
