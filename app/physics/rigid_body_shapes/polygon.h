// A hull's reference face during clipping: its vertex indices (a view of the face list) and the
// faces of the hull that border it across an edge.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

namespace vaylo::physics {

class Polygon {
public:
    Polygon(std::span<const int> indices, std::span<const int> connectedFaces)
        : indices(indices), connectedFaces(connectedFaces) {}

    int length() const { return static_cast<int>(indices.size()); }
    int operator[](int k) const { return indices[k]; }
    int indexOf(int v) const {
        const auto it = std::find(indices.begin(), indices.end(), v);
        return it == indices.end() ? -1 : static_cast<int>(it - indices.begin());
    }
    bool contains(int v) const { return indexOf(v) >= 0; }

    std::span<const int> indices;
    std::span<const int> connectedFaces;
};

}  // namespace vaylo::physics
