/*
 * Keeps the parent-child links of the scene graph and the transforms built on them. A parent holds
 * each child by shared_ptr, and add, remove, clear and the destructor keep each child's raw back
 * pointer in step with that list. World matrices are parent world times local, computed top down,
 * so world queries and lookAt refresh the ancestor chain first.
 */
#include "scene3d/node.h"

#include <algorithm>

namespace vaylo::scene3d {

// Children held elsewhere can outlive this node and must not keep a pointer to it.
Node::~Node() {
    for (auto& c : m_children)
        c->m_parent = nullptr;
}

void Node::add(std::shared_ptr<Node> child) {
    if (!child || child.get() == this)
        return;
    // The moved child stays alive through remove() because this function's own shared_ptr still
    // holds it.
    if (child->m_parent)
        child->m_parent->remove(child.get());
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

bool Node::remove(const Node* child) {
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [child](const auto& c) { return c.get() == child; });
    if (it == m_children.end())
        return false;
    (*it)->m_parent = nullptr;
    m_children.erase(it);
    return true;
}

void Node::removeFromParent() {
    if (m_parent)
        m_parent->remove(this);
}

void Node::clear() {
    for (auto& c : m_children)
        c->m_parent = nullptr;
    m_children.clear();
}

void Node::updateMatrix() {
    matrix = Mat4::compose(position, quaternion, scale);
}

void Node::updateMatrixWorld() {
    if (matrixAutoUpdate)
        updateMatrix();
    // Reads the parent's matrixWorld as it stands; the top-down recursion is what makes it current
    // for each child.
    matrixWorld = m_parent ? m_parent->matrixWorld * matrix : matrix;
    for (auto& c : m_children)
        c->updateMatrixWorld();
}

void Node::updateWorldMatrix(bool updateParents, bool updateChildren) {
    // Walks up with updateChildren false, so only the ancestor chain is recomputed and siblings
    // are left alone.
    if (updateParents && m_parent)
        m_parent->updateWorldMatrix(true, false);
    if (matrixAutoUpdate)
        updateMatrix();
    matrixWorld = m_parent ? m_parent->matrixWorld * matrix : matrix;
    if (updateChildren) {
        for (auto& c : m_children)
            c->updateMatrixWorld();
    }
}

Vec3 Node::worldPosition() {
    updateWorldMatrix(true, false);
    return matrixWorld.translationPart();
}

Quat Node::worldQuaternion() {
    updateWorldMatrix(true, false);
    Vec3 p, s;
    Quat q;
    matrixWorld.decompose(p, q, s);
    return q;
}

Vec3 Node::worldScale() {
    updateWorldMatrix(true, false);
    Vec3 p, s;
    Quat q;
    matrixWorld.decompose(p, q, s);
    return s;
}

void Node::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 eye = worldPosition();
    // For ordinary nodes eye and target are swapped, so that rotation's -z points away from the
    // target and +z towards it.
    const Mat4 r = facesNegativeZ() ? Mat4::lookAtRotation(eye, target, up)
                                    : Mat4::lookAtRotation(target, eye, up);
    Vec3 p, s;
    Quat q;
    r.decompose(p, q, s);
    // World rotation is parent world times local, so local is the parent's conjugate (its inverse
    // for a unit quaternion) times the world rotation.
    if (m_parent) {
        // Express the world rotation in the parent's frame.
        q = m_parent->worldQuaternion().conjugate() * q;
    }
    quaternion = q.normalized();
}

void Node::traverse(const std::function<void(Node&)>& fn) {
    fn(*this);
    // Index loop: the callback may append children.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->traverse(fn);
}

void Node::traverseVisible(const std::function<void(Node&)>& fn) {
    // A hidden node hides its whole subtree from the callback.
    if (!visible)
        return;
    fn(*this);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->traverseVisible(fn);
}

Node* Node::findByName(std::string_view n) {
    if (name == n)
        return this;
    for (auto& c : m_children) {
        if (Node* found = c->findByName(n))
            return found;
    }
    return nullptr;
}

std::shared_ptr<Node> Node::clone() const {
    std::shared_ptr<Node> copy = cloneSelf();
    // add() sets each child clone's parent; the top-level copy has none.
    for (const auto& c : m_children)
        copy->add(c->clone());
    return copy;
}

std::shared_ptr<Node> Node::cloneSelf() const {
    auto n = std::make_shared<Node>();
    copyBaseTo(*n);
    return n;
}

// Matrices are copied too, so a clone is placed correctly before its next update; parent and
// children are not copied.
void Node::copyBaseTo(Node& into) const {
    into.name = name;
    into.position = position;
    into.quaternion = quaternion;
    into.scale = scale;
    into.visible = visible;
    into.castShadow = castShadow;
    into.receiveShadow = receiveShadow;
    into.matrixAutoUpdate = matrixAutoUpdate;
    into.frustumCulled = frustumCulled;
    into.renderOrder = renderOrder;
    into.matrix = matrix;
    into.matrixWorld = matrixWorld;
}

}  // namespace vaylo::scene3d
