// One flag per unordered pair of body indices: whether the pair touched in this step.
// Storage is the strict lower triangle, n·(n − 1)/2 entries for n bodies, resized (never
// appended to) when the body count changes.
#pragma once

#include <cstddef>
#include <vector>

namespace vaylo::physics {

class ArrayCollisionMatrix {
public:
    // Position of the pair (i, j), i != j, in the flat storage.
    static std::size_t pairIndex(int i, int j);

    void setNumObjects(int n);
    void reset();
    double get(int i, int j) const;
    void set(int i, int j);

    const std::vector<double>& matrix() const { return m_matrix; }

private:
    std::vector<double> m_matrix;
};

}  // namespace vaylo::physics
