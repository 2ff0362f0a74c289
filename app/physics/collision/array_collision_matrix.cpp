/*
 * Flat storage for per-pair flags, one double per unordered pair of distinct indices, read and
 * written through pairIndex.
 */
#include "app/physics/collision/array_collision_matrix.h"

#include <algorithm>
#include <cassert>

namespace vaylo::physics {

// The larger index picks the row, and row a starts after a·(a − 1)/2 entries. Example: (1, 3)
// gives a = 3, b = 1, so 3·2/2 + 1 = 4.
std::size_t ArrayCollisionMatrix::pairIndex(int i, int j) {
    assert(i != j && i >= 0 && j >= 0);
    const std::size_t a = static_cast<std::size_t>(std::max(i, j));
    const std::size_t b = static_cast<std::size_t>(std::min(i, j));
    return a * (a - 1) / 2 + b;
}

void ArrayCollisionMatrix::setNumObjects(int n) {
    // Zero or one body means no pairs, so the storage is empty; assign also clears every flag.
    const std::size_t count = n > 1 ? static_cast<std::size_t>(n) * (n - 1) / 2 : 0;
    m_matrix.assign(count, 0.0);
}

void ArrayCollisionMatrix::reset() {
    std::fill(m_matrix.begin(), m_matrix.end(), 0.0);
}

double ArrayCollisionMatrix::get(int i, int j) const {
    if (i == j || i < 0 || j < 0) {
        return 0.0;
    }
    const std::size_t k = pairIndex(i, j);
    // A pair beyond the current size reads as 0 and is ignored by set, rather than growing the
    // storage.
    return k < m_matrix.size() ? m_matrix[k] : 0.0;
}

void ArrayCollisionMatrix::set(int i, int j) {
    if (i == j || i < 0 || j < 0) {
        return;
    }
    const std::size_t k = pairIndex(i, j);
    if (k < m_matrix.size()) {
        m_matrix[k] = 1.0;
    }
}

}  // namespace vaylo::physics
