// Spring joints (our own implicit spring, applied before each step) and character joints
// (a Bullet 6-dof constraint with twist and swing limits).
#include <algorithm>
#include <cmath>

#include "engine/physics/internal.h"
#include "engine/physics/world.h"

namespace {

// Flattens the settings that shape a built constraint into a list of floats. buildJoint stores the
// list and checkJoints compares a fresh one with it, so a setting left out here can change without
// causing a rebuild.
void JointParams(const PhysJoint* pj, ParamSet& out) {
    const Joint* j = pj->joint;
    out.clear();
    Rigidbody* cb = j->connectedBody.get();
    uint64_t key = cb ? cb->id().key() : 0;
    out.insert({(float)(key & 0xFFFFFFu), (float)(key >> 32), j->anchor.x, j->anchor.y, j->anchor.z,
                j->connectedAnchor.x, j->connectedAnchor.y, j->connectedAnchor.z});
    if (const CharacterJoint* c = pj->character) {
        out.insert({c->axis.x, c->axis.y, c->axis.z, c->swingAxis.x, c->swingAxis.y, c->swingAxis.z,
                    c->lowTwistLimit.limit, c->highTwistLimit.limit, c->swing1Limit.limit, c->swing2Limit.limit,
                    c->enableCollision ? 1.0f : 0.0f});
    }
}

// Orthonormal joint basis: x along the twist axis, y along the swing axis.
btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& swing) {
    Vector3 x = axis.normalized();
    if (x.sqrMagnitude() == 0) x = Vector3::right();
    Vector3 y = swing - x * Vector3::Dot(swing, x);
    y = y.normalized();
    // Swing was zero or parallel to the axis. The helper direction is up unless x is itself nearly
    // vertical, where that cross product would shrink towards zero; x = (0,1,0) uses right and
    // gives y = (0,0,1).
    if (y.sqrMagnitude() == 0) {
        y = Vector3::Cross(std::fabs(x.y) < 0.9f ? Vector3::up() : Vector3::right(), x).normalized();
    }
    Vector3 z = Vector3::Cross(x, y);
    // Bullet takes the elements row by row, so this order puts x, y and z in the columns and the
    // matrix maps joint space to body space.
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Null both when the object has no Rigidbody and when its Rigidbody has no record in a world, so
// callers need one test for both.
PhysBody* OwnBody(const Joint* j) {
    Rigidbody* rb = j->GetComponent<Rigidbody>();
    return rb ? rb->state_ : nullptr;
}

}  // namespace

// The Bullet world keeps a raw pointer, so the constraint is removed there before it is freed. The
// configured and restKnown flags stay set, which lets a rebuild keep the anchor and neutral pose
// found earlier.
void PhysicsWorld::dropJoint(PhysJoint* pj) {
    if (pj->constraint) {
        world_->removeConstraint(pj->constraint.get());
        pj->constraint.reset();
    }
    pj->a = pj->b = nullptr;
}

void PhysicsWorld::buildJoint(PhysJoint* pj) {
    dropJoint(pj);
    Joint* j = pj->joint;
    pj->dirty = false;
    pj->a = OwnBody(j);
    Rigidbody* cb = j->connectedBody.get();
    pj->b = cb ? cb->state_ : nullptr;
    // A joint without a connected body is tied to the world and needs just its own body; one with
    // a connected body waits until both Bullet bodies exist.
    bool ready = pj->a && pj->a->body && (!cb || (pj->b && pj->b->body));
    if (!ready) {
        // Storing the settings even without a constraint keeps checkJoints from marking this joint
        // dirty again until one of them changes.
        JointParams(pj, pj->builtParams);
        return;
    }
    Transform* ta = j->transform();
    Vector3 worldAnchor = ta->TransformPoint(j->anchor);
    // Done once per record, so a later rebuild doesn't move the anchor to wherever the bodies have
    // drifted. With the anchor at world (0,2,0) and an unrotated, unscaled connected body at
    // (0,3,0), connectedAnchor becomes (0,-1,0).
    if (j->autoConfigureConnectedAnchor && !pj->configured) {
        j->connectedAnchor = cb ? cb->transform()->InverseTransformPoint(worldAnchor) : worldAnchor;
        pj->configured = true;
    }
    if (CharacterJoint* c = pj->character) {
        btRigidBody* own = pj->a->body.get();
        btRigidBody* other = pj->b ? pj->b->body.get() : &btTypedConstraint::getFixedBody();
        btTransform ownPose = own->getWorldTransform();
        // The identity pose makes the other side's frame equal to world space, which is what
        // connectedAnchor means without a connected body.
        btTransform otherPose = pj->b ? other->getWorldTransform() : btTransform::getIdentity();
        if (!pj->restKnown) {
            // The pose at the first build is the joint's neutral pose.
            pj->restRelative = otherPose.getBasis().transpose() * ownPose.getBasis();
            pj->restKnown = true;
        }
        btMatrix3x3 basis = JointBasis(c->axis, c->swingAxis);
        Vector3 sa = ta->lossyScale();
        // Bullet frames carry no scale, so the object's scale goes into the anchor: anchor
        // (0,0.5,0) at scale 2 gives origin (0,1,0).
        btTransform frameOwn(basis, ToBt(Vector3::Scale(j->anchor, sa)));
        btVector3 otherOrigin = ToBt(j->connectedAnchor);
        if (cb) otherOrigin = ToBt(Vector3::Scale(j->connectedAnchor, cb->transform()->lossyScale()));
        // At the rest pose, the other body's rotation times restRelative equals the own body's
        // rotation. Both frames then coincide and the joint angles start at zero.
        btTransform frameOther(pj->restRelative * basis, otherOrigin);
        auto g = std::make_unique<btGeneric6DofConstraint>(*other, *own, frameOther, frameOwn, true);
        // Equal lower and upper limits lock an axis, so three zero pairs pin the anchors together.
        g->setLinearLowerLimit(btVector3(0, 0, 0));
        g->setLinearUpperLimit(btVector3(0, 0, 0));
        const float d2r = Mathf::Deg2Rad;
        // Bullet treats a lower limit above the upper one as a free axis. Sorting keeps swapped
        // settings limited: low 70 and high -20 still give -20 to 70.
        float lo = std::min(c->lowTwistLimit.limit, c->highTwistLimit.limit) * d2r;
        float hi = std::max(c->lowTwistLimit.limit, c->highTwistLimit.limit) * d2r;
        // The middle angle of the 6-dof decomposition must stay inside ±90°.
        float s1 = std::clamp(std::fabs(c->swing1Limit.limit), 0.0f, 85.0f) * d2r;
        float s2 = std::clamp(std::fabs(c->swing2Limit.limit), 0.0f, 177.0f) * d2r;
        g->setAngularLowerLimit(btVector3(lo, -s1, -s2));
        g->setAngularUpperLimit(btVector3(hi, s1, s2));
        // Bullet's second argument disables collisions between the linked bodies, hence the
        // negation.
        world_->addConstraint(g.get(), !c->enableCollision);
        pj->constraint = std::move(g);
    }
    // Comes after the automatic anchor was written; taken earlier, the list would differ at the
    // next checkJoints and cause a needless rebuild.
    JointParams(pj, pj->builtParams);
}

// Marks changed joints without rebuilding them. Springs are skipped because applySprings reads
// their fields afresh on each call.
void PhysicsWorld::checkJoints() {
    ParamSet params;
    for (PhysJoint* pj : jointList_) {
        if (!pj->character) continue;
        JointParams(pj, params);
        if (params != pj->builtParams) {
            pj->dirty = true;
            anyDirty_ = true;
        }
    }
}

// The implicit spring-damper of the distance-joint form, one impulse per step:
//   λ = −h(k·e + (h·k + c)·v) / (1 + h(h·k + c)·u)
// with e the distance outside [min, max], v the separating speed the step would reach
// (gravity and queued forces included, so a hanging body rests at exactly m·g/k) and u the
// inverse effective mass along the line, each body's mass multiplied by its mass scale.
void PhysicsWorld::applySprings(float h) {
    for (PhysJoint* pj : jointList_) {
        SpringJoint* s = pj->spring;
        if (!s) continue;
        PhysBody* a = OwnBody(s);
        Rigidbody* cb = s->connectedBody.get();
        PhysBody* b = cb ? cb->state_ : nullptr;
        if (!a || !a->inWorld || (cb && (!b || !b->inWorld))) continue;
        Vector3 pA = s->transform()->TransformPoint(s->anchor);
        if (s->autoConfigureConnectedAnchor && !pj->configured) {
            s->connectedAnchor = cb ? cb->transform()->InverseTransformPoint(pA) : pA;
            pj->configured = true;
        }
        Vector3 pB = cb ? cb->transform()->TransformPoint(s->connectedAnchor) : s->connectedAnchor;
        Vector3 delta = pA - pB;
        float d = delta.magnitude();
        // With the anchors on top of each other the line has no direction, and the division by d
        // below would fail.
        if (d < 1e-6f) continue;
        float tol = std::max(0.0f, s->tolerance);
        float e;
        bool pull;
        // The tolerance decides whether the spring acts, but the error is measured from the band's
        // edge. With max 1 and tolerance 0.025, d = 1.02 does nothing while d = 1.03 gives e =
        // 0.03.
        if (d > s->maxDistance + tol) {
            e = d - s->maxDistance;
            pull = true;
        } else if (d < s->minDistance - tol) {
            e = d - s->minDistance;
            pull = false;
        } else {
            continue;
        }
        // Points from the connected anchor to the own anchor, so a negative impulse along n draws
        // the two together.
        btVector3 n = ToBt(delta / d);
        struct Side {
            btRigidBody* body = nullptr;
            btVector3 r{0, 0, 0};
            float invMass = 0;
            btMatrix3x3 invI;
            btVector3 v{0, 0, 0};
            float scale = 1;
        };
        auto side = [&](PhysBody* pb, const Vector3& p, float massScale) {
            Side sd;
            // btMatrix3x3's default constructor leaves its elements unset; zeros make a side
            // without a body immovable.
            sd.invI.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
            if (!pb) return sd;
            btRigidBody* rb = pb->body.get();
            sd.body = rb;
            sd.r = ToBt(p) - rb->getCenterOfMassPosition();
            btVector3 w = rb->getAngularVelocity();
            sd.v = rb->getLinearVelocity() + w.cross(sd.r);
            // A kinematic side keeps its velocity but has zero inverse mass, so its motion drives
            // the spring without being changed by it.
            if (!pb->builtKinematic) {
                sd.scale = std::max(massScale, 1e-6f);
                float im = rb->getInvMass();
                sd.invMass = im / sd.scale;
                sd.invI = rb->getInvInertiaTensorWorld() * (1.0f / sd.scale);
                // What this step will add before positions move.
                btVector3 accel = rb->getTotalForce() * im + rb->getGravity();
                btVector3 alpha = rb->getInvInertiaTensorWorld() * rb->getTotalTorque();
                sd.v += (accel + alpha.cross(sd.r)) * h;
            }
            return sd;
        };
        Side A = side(a, pA, s->massScale);
        Side B = side(b, pB, s->connectedMassScale);
        btVector3 rnA = A.r.cross(n), rnB = B.r.cross(n);
        float u = A.invMass + B.invMass + rnA.dot(A.invI * rnA) + rnB.dot(B.invI * rnB);
        // Neither side can be moved by an impulse.
        if (u <= 0) continue;
        float v = n.dot(A.v - B.v);
        float k = std::max(0.0f, s->spring), c = std::max(0.0f, s->damper);
        // With h = 0.02, k = 100, c = 0, u = 1, e = 0.1 and v = 0, this is -0.2 / 1.04, about
        // -0.19.
        float lambda = -h * (k * e + (h * k + c) * v) / (1.0f + h * (h * k + c) * u);
        // A stretched spring may just pull and a compressed one just push. In the example above, v
        // = -10 would turn the impulse positive, and it is cut to zero.
        lambda = pull ? std::min(lambda, 0.0f) : std::max(lambda, 0.0f);
        if (lambda == 0) continue;
        if (A.invMass > 0) {
            // Bullet applies its own unscaled inverse mass, so dividing by the scale gives the
            // velocity change that u assumed. The velocity changes at once, and joints later in
            // the list already see it.
            A.body->applyImpulse(n * (lambda / A.scale), A.r);
            A.body->activate(true);
        }
        if (B.invMass > 0) {
            B.body->applyImpulse(n * (-lambda / B.scale), B.r);
            B.body->activate(true);
        }
    }
}
