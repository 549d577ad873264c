/*
 * Walks the atom tree parent first, carrying positions on the matrix stack and rotations through
 * worldRotation. A node's matrix stays on top of the stack while its children are visited, so they
 * build on it. An update that starts below the root therefore needs the parent's matrix on top and
 * the parent's worldRotation already current.
 */
#include "geometry/WorldUpdate.h"

#include "d3d8/d3dx8math.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"

namespace {

void updateBelow(ID3DXMatrixStack* stack, AtomNode* node) {
    const NodeState& state = node->state;
    CalQuaternion rotation = state.localRotation;
    if (const AtomNode* parent = node->parent) {
        rotation.conjugate();
        rotation *= parent->state.worldRotation;
    }
    // Written before the recursion below, since a child reads its parent's worldRotation.
    node->state.worldRotation = rotation;

    // The position is the matrix path's: the quaternion path gives the same point (the
    // root's rotation stays the identity), so it is not computed first.
    const D3DXQUATERNION localRotation{state.localRotation.x, state.localRotation.y, state.localRotation.z,
                                       state.localRotation.w};
    D3DXVECTOR3 localOffset;
    localOffset.x = state.localOffset.x;
    localOffset.y = state.localOffset.y;
    localOffset.z = state.localOffset.z;
    D3DXVECTOR3 centre;
    centre.x = centre.y = centre.z = 0.0f;
    D3DXMATRIX local;
    D3DXMatrixAffineTransformation(&local, 1.0f, &centre, &localRotation, &localOffset);

    stack->Push();
    // Multiplying on the local side applies the node's own turn and offset first, then the
    // parent's matrix.
    stack->MultMatrixLocal(&local);
    const D3DXMATRIX* top = stack->GetTop();
    node->state.worldPosition.set(top->_41 / top->_44, top->_42 / top->_44, top->_43 / top->_44);
    for (AtomNode* child : node->children)
        if (child) updateBelow(stack, child);
    stack->Pop();
}

}  // namespace

void updateWorld(MoleculeScene* scene, AtomNode* node) {
    if (!scene || !scene->transformStack || !node) return;
    updateBelow(scene->transformStack, node);
}

void refreshWorld(MoleculeScene* scene) {
    if (!scene || !scene->transformStack) return;
    ID3DXMatrixStack* stack = scene->transformStack;
    // The extra level keeps LoadIdentity from overwriting the caller's top matrix.
    stack->Push();
    stack->LoadIdentity();
    updateWorld(scene, scene->root);
    stack->Pop();
}
