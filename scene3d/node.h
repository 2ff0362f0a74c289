// Scene graph node: a named transform with children.
//
// Ownership: a parent owns its children through shared_ptr; `parent()` is a plain back pointer
// that is cleared when the child is removed. Geometry, materials and textures are shared between
// nodes (a clone shares them); the GPU copies live in the renderer and are released when the last
// owner lets go. Not thread-safe: a scene belongs to the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene3d/math.h"

namespace vaylo::scene3d {

class Node {
public:
    enum class Kind { Group, Mesh, Camera, Light, Scene };

    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual Kind kind() const { return Kind::Group; }

    std::string name;
    Vec3 position;
    Quat quaternion;
    Vec3 scale{1, 1, 1};
    bool visible = true;
    bool castShadow = false;
    bool receiveShadow = false;
    // When false, `matrix` is left as set by the owner and only the world matrix is recomputed.
    bool matrixAutoUpdate = true;
    bool frustumCulled = true;
    int renderOrder = 0;
    Mat4 matrix;       // local transform
    Mat4 matrixWorld;  // parent's world * local

    Euler rotation() const { return Euler::fromQuat(quaternion); }
    void setRotation(const Euler& e) { quaternion = e.toQuat(); }

    // Children. Adding a node that already has a parent moves it.
    void add(std::shared_ptr<Node> child);
    bool remove(const Node* child);
    void removeFromParent();
    void clear();
    Node* parent() const { return m_parent; }
    const std::vector<std::shared_ptr<Node>>& children() const { return m_children; }

    void updateMatrix();
    // Recomputes world matrices of this subtree from the parent's current world matrix.
    virtual void updateMatrixWorld();
    // Recomputes the chain from the root down to this node (and optionally its subtree), so a
    // query on one node never reads a stale parent.
    void updateWorldMatrix(bool updateParents, bool updateChildren);

    Vec3 worldPosition();
    Quat worldQuaternion();
    Vec3 worldScale();
    // Turns the node so that it faces `target` (world space): cameras and lights point -z at it,
    // other nodes +z.
    void lookAt(const Vec3& target, const Vec3& up = {0, 1, 0});

    void traverse(const std::function<void(Node&)>& fn);
    void traverseVisible(const std::function<void(Node&)>& fn);
    // Depth-first, this node first; nullptr when nothing has the name.
    Node* findByName(std::string_view name);
    template <class T>
    T* findByName(std::string_view n) {
        return dynamic_cast<T*>(findByName(n));
    }

    // Deep copy of the subtree. Geometry, materials and textures are shared with the original.
    std::shared_ptr<Node> clone() const;

protected:
    // A copy of this node alone (no children); subclasses copy their own fields.
    virtual std::shared_ptr<Node> cloneSelf() const;
    void copyBaseTo(Node& into) const;
    virtual bool facesNegativeZ() const { return false; }

private:
    Node* m_parent = nullptr;
    std::vector<std::shared_ptr<Node>> m_children;
};

using Group = Node;

}  // namespace vaylo::scene3d
