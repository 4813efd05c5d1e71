#pragma once
// Inside the physics module only: the Bullet side of PhysicsWorld. Nothing
// outside src/engine/physics includes this header.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SlotPool.h"

namespace bw {

class CharacterController;

namespace physics_detail {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
inline Vec3 absVec(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The simulated rigid body on `o` itself (not above it), if any.
Rigidbody* simulatedBodyOn(const GameObject& o);

// Collision groups (Bullet's broadphase filter bits, our own meaning).
enum Group : int {
  kStatic = 1 << 0,         // static solid colliders
  kStaticTrigger = 1 << 1,  // static trigger colliders
  kDynamic = 1 << 2,        // dynamic bodies
  kKinematic = 1 << 3,      // kinematic bodies and character controllers
  kBodyTrigger = 1 << 4,    // trigger colliders riding on a body
  kAllGroups = 0x1f,
  // An object on its way out of the world (PhysicsWorld::Impl::retire): in
  // no group's mask, so it takes no new pairs and wakes nothing.
  kLeaving = 1 << 5,
};
int maskOf(int group);

// A joint whose two points stay farther apart than this (metres) for this
// long (seconds) cannot be satisfied and gives way (breaks).
constexpr float kJointGiveWay = 0.5f;
constexpr float kJointGiveWayTime = 0.25f;
// The most one body tied by joints may outweigh another of its group in the
// solver (see PhysicsWorld::Impl::weighJointedBodies).
constexpr float kJointMassRatio = 10.0f;
// Its inertia weighs this many times more again, and its joints get this
// many solver passes (the world's count is 10).
constexpr float kJointTurnWeight = 4.0f;
constexpr int kHeavyJointIterations = 200;

// Solver settings shared with the benchmarks' bare reference world.
// Below these a body may fall asleep, m/s and rad/s; its island sleeps once
// every body in it has been below them for kSleepDelay. Measured on
// bench/frame's 1,000-prop pile beside a ten-crate tower (Thresholds): from
// 0.1 / 0.1 to Bullet's 0.8 / 1.0 the pile is 1.9 to 3.5 % asleep 10 s after
// the drop (it is one island, and something in it always slides or rolls),
// the tower sleeps under each and its top crate does not creep (0.0 mm in
// 2 s). Past 0.3 m/s a slow slide or roll would visibly freeze.
constexpr float kSleepLinear = 0.3f;
constexpr float kSleepAngular = 0.6f;
// Seconds a body stays below both before it may fall asleep; its island
// sleeps once every body in it has. Bullet's 2 s kept piles of furniture
// awake: in a pile something slips or settles within any 2 s.
constexpr float kSleepDelay = 0.5f;
// The deepest a contact between two moving bodies may count for the solver,
// metres: the push that separates them is at most about 0.8 of it a step.
constexpr float kMaxPenetration = 0.05f;
// How much shallower a contact that deep must get in a step to count as
// bodies parting, metres.
constexpr float kPartingProgress = 0.002f;
// The rounding Bullet adds around convex hulls, metres.
constexpr float kHullMargin = 0.01f;

// Our damping rule (v *= 1 - drag * dt each step) as Bullet's ((1 - d)^dt).
float bulletDamping(float drag, float dt);
// Fast bodies sweep their motion (a sphere inside their thinnest part), so
// that a thrown box does not pass through a wall between two steps.
void sweepFastMotion(btRigidBody& r, const btCollisionShape& shape);

struct Body;
struct ColliderSlot;
struct JointSlot;

// What a Bullet collision object stands for; set as its user pointer.
struct Proxy {
  enum Kind { BodySolid, BodyTrigger, Standalone, Placeholder } kind = Standalone;
  Body* body = nullptr;            // BodySolid, BodyTrigger
  ColliderSlot* collider = nullptr;  // BodyTrigger, Standalone
};

// The body whose solid colliders `o` is, if it is one.
inline Body* solidBodyOf(const btCollisionObject* o) {
  auto* p = static_cast<const Proxy*>(o->getUserPointer());
  return p && p->kind == Proxy::BodySolid ? p->body : nullptr;
}

// Bullet's shape for one collider, built at one scale.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  bool centredPrimitive = false;  // box, sphere or capsule: its centroid is its frame's origin
  btVector3 centroid{0, 0, 0};    // in the shape's frame
  float volume = 0;               // m³, for the centre of mass
};

// A registered collider.
struct ColliderSlot {
  SlotId id;  // in Impl::colliderPool
  Collider* collider = nullptr;
  CharacterController* character = nullptr;
  // A character's capsule as the last simulated step left it: moved since,
  // the next step must simulate.
  btTransform steppedFrame = btTransform::getIdentity();
  Body* owner = nullptr;  // the body it belongs to; null when standalone
  int ownerIndex = -1;    // in owner->colliders
  bool trigger = false;   // as last built
  BuiltShape built;
  bool shapeDirty = true;
  Vec3 builtScale{1, 1, 1};
  // Part of a body: the collider's frame (centre offset included) in the
  // body object's frame, world units; `scale` is its lossy scale.
  Vec3 relPosition;
  Quat relRotation;
  Vec3 relScale{1, 1, 1};
  // Standalone colliders (static, character controllers) and a body's
  // triggers have a collision object of their own.
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  int standaloneIndex = -1;  // in Impl::standalones
  bool pendingStandalone = false;
  int childIndex = -1;  // in owner->solids
  bool warnedConcave = false;
  uint64_t seenVersion = ~0ull;
  // Part of a body: the greatest local version along the objects from the
  // collider's up to the body's (excluded) when the pose above was last
  // looked at. Unchanged, nothing on the way moved and the pose still holds.
  uint64_t seenChainVersion = ~0ull;
  Proxy proxy;
};

// A simulated rigid body.
struct Body {
  // What every step reads of every body comes first, so that a world's
  // passes over thousands of bodies touch as few cache lines as they can.
  SlotId id;  // in Impl::bodyPool
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;  // rb's object's, read every step without the way through the component
  std::unique_ptr<btRigidBody> rigid;
  // The object pose last exchanged with the scene: its transform version.
  uint64_t seenVersion = ~0ull;
  std::vector<ColliderSlot*> triggers;  // its trigger colliders (each with a follower object)
  bool inWorld = false;
  bool builtKinematic = false;
  bool childColliders = false;  // some collider sits on another object than the body's
  bool hasMove = false;         // a move for the next step (movePosition/moveRotation)
  bool writeBack = false;       // a kinematic move this step: the transform follows after it
  bool fell = false;            // below the scene's fall depth: out of the world, its object going
  // Fixed-step poses for rendering interpolation (object frame).
  Vec3 prevPosition, currPosition;
  Quat prevRotation, currRotation;

  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderSlot*> colliders;  // every collider it owns
  std::vector<ColliderSlot*> solids;     // compound child index -> collider (one entry when direct)
  btCollisionShape* activeShape = nullptr;
  bool direct = false;
  btVector3 com{0, 0, 0};  // centre of mass in the object's frame (rotation only), metres
  // The body object's belowVersion when its colliders' chains were last
  // looked at: unchanged, nothing between it and its colliders moved.
  uint64_t seenBelowVersion = ~0ull;
  bool dirty = true;
  bool inDirtyList = false;
  bool waitsToJoin = false;  // built within an insertion hold, in Impl::waitingToJoin
  int group = kDynamic;
  uint32_t revision = 0;  // bumped when the centre of mass moves (joints re-anchor their frames)
  int index = -1;         // in Impl::bodies
  // The object pose last exchanged with the scene (its version is above).
  Vec3 seenPosition;
  Quat seenRotation;
  Vec3 seenScale{1, 1, 1};
  Vec3 movePosition;
  Quat moveRotation;
  std::vector<JointSlot*> joints;  // joints that use this body, as either side
  Proxy proxy;
};

struct JointSlot {
  SlotId id;  // in Impl::jointPool
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  Body* a = nullptr;
  Body* b = nullptr;  // null: tied to the world
  bool dirty = true;
  bool inDirtyList = false;
  // Frames fixed at anchoring, in each object's frame (b: world when none).
  bool anchored = false;
  Ref<Rigidbody> anchoredTo;
  bool anchoredToWorld = false;
  btTransform frameA, frameB;
  // The frames as the constraint holds them (about each centre of mass; b:
  // world when none), and a ball joint's axis in each.
  btTransform pivotA, pivotB;
  btVector3 axisInA{1, 0, 0}, axisInB{1, 0, 0};
  uint32_t revA = 0, revB = 0;
  // The step length the motor and break impulses were worked out for.
  float settingsStep = 0;
  // Seconds the joint's points have been held apart farther than it can
  // stand (see checkBrokenJoints).
  float strained = 0;
  bool broken = false;
  bool warnedNoBody = false;
};

struct PairKey {
  Collider* a;
  Collider* b;
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairHash {
  size_t operator()(const PairKey& k) const {
    return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
  }
};

struct TriggerEvent {
  enum Kind { Enter, Stay, Exit } kind;
  Ref<Collider> a, b;
};

}  // namespace physics_detail

namespace physics_detail {

// Bullet's world with two additions of ours: it keeps count of its trigger
// objects (a step with none skips the trigger gathering), and before the
// solver runs it bounds how deep a contact may claim to be, so that bodies
// made overlapping (spawned into each other, teleported into a pile) push
// apart over a few steps instead of flying off.
class World : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  // Trigger objects (no contact response) other than rigid bodies.
  int triggerObjects() const { return triggerObjects_; }
  // Contacts between moving bodies the last step bounded in depth.
  int deepContacts() const { return deepContacts_; }
  const btAlignedObjectArray<btRigidBody*>& nonStaticBodies() const { return m_nonStaticRigidBodies; }
  // Takes `objects` (rigid bodies or not) out of the world at once: their
  // pairs go in one sweep of the pair cache, the moving bodies' list is
  // filtered once. Each is marked kLeaving on the way.
  void removeTogether(const std::vector<btCollisionObject*>& objects);
  // What a step leaves of our additions when no body moves: the scan of
  // deep contacts finds none.
  void touchAllAabbs() {
    for (int i = 0, n = m_collisionObjects.size(); i < n; ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (btBroadphaseProxy* p = o->getBroadphaseHandle())
        getBroadphase()->setAabb(p, p->m_aabbMin, p->m_aabbMax, m_dispatcher1);
    }
  }
  void restStep() {
    deepContacts_ = 0;
    deepLast_.clear();
  }

 protected:
  void solveConstraints(btContactSolverInfo& info) override;
  void predictUnconstraintMotion(btScalar timeStep) override;

 private:
  int triggerObjects_ = 0;
  int deepContacts_ = 0;
  // The deepest point of each manifold deeper than the bound, this step and
  // the last.
  std::unordered_map<const btPersistentManifold*, float> deepNow_, deepLast_;
};

// Bullet's pair cache, told which objects leave together. Bullet takes an
// object's pairs out by a sweep of every pair in the world, once for each
// object removed: a map of 10,000 boxes, left, swept its 100,000 pairs
// 20,000 times. Objects marked kLeaving had their pairs taken out in one
// sweep for all of them (World::removeTogether): no sweep is needed again.
class PairCache : public btHashedOverlappingPairCache {
 public:
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
};

// Bullet's two-tree broadphase with a third tree for the objects that never
// pair with one another: map colliders (kStatic) and kinematic bodies
// (kKinematic: frozen blocks, carried props, character capsules). Bullet
// tests every new or moved object against everything its bounds overlap and
// only then asks the filter: 8,000 frozen blocks saved at one spot cost 32
// million such tests, each refused, and its tree of identical bounds grew
// one deep chain. Objects of this tree are tested only against the other two
// (dynamic bodies, triggers), where their pairs can be; those built together
// by a load join as one balanced tree. Their leaves are made as fat as
// Bullet's first update of the bounds would make them, so that a still one
// is never moved in the tree.
class Broadphase : public btDbvtBroadphase {
 public:
  explicit Broadphase(btOverlappingPairCache* cache) : btDbvtBroadphase(cache) {}
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int group, int mask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;

 private:
  void joinStill();
  btDbvt still_;
  std::vector<btDbvtProxy*> joining_;  // made in a deferred insertion, not yet in still_
  btAlignedObjectArray<const btDbvtNode*> rayStack_;
};

// A body's compound, its children's tree built once, balanced, after every
// child is in. Bullet inserts each child into the tree as it is added, and
// children at one spot (a group welded at one local spot) grew it into one
// deep chain: 16,000 members took 1.3 s to build.
class CompoundShape : public btCompoundShape {
 public:
  explicit CompoundShape(int children) : btCompoundShape(false, children) {}
  void buildChildTree();
};

// Keeps a trigger with a tag (Collider::trigger_tag) from pairing with the
// colliders of other objects, before Bullet's narrowphase ever sees them;
// otherwise Bullet's own group and mask test.
struct TriggerTagFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  physics_detail::PairCache pairCache;  // outlives the broadphase that holds it
  physics_detail::Broadphase broadphase{&pairCache};
  physics_detail::TriggerTagFilter triggerTagFilter;  // outlives the world that asks it
  btSequentialImpulseConstraintSolver solver;
  physics_detail::World world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape placeholderShape{0.05f};
  Vec3 gravity{0, -9.81f, 0};
  float lastStep = 0.02f;

  // The records; declared after the Bullet world, so they end before it.
  // Components hold their ids; the lists below point into the pools.
  physics_detail::SlotPool<physics_detail::Body> bodyPool;
  physics_detail::SlotPool<physics_detail::ColliderSlot> colliderPool;
  physics_detail::SlotPool<physics_detail::JointSlot> jointPool;

  std::vector<physics_detail::Body*> bodies;
  std::vector<physics_detail::ColliderSlot*> standalones;
  std::vector<physics_detail::Body*> dirtyBodies;
  std::vector<physics_detail::ColliderSlot*> pendingStandalones;
  std::vector<physics_detail::JointSlot*> joints;
  std::vector<physics_detail::JointSlot*> dirtyJoints;
  // The bodies weighJointedBodies made heavier for this step, with their own mass.
  struct Weighed {
    btRigidBody* body;
    btScalar invMass;
    btVector3 invInertia;
  };
  std::vector<Weighed> weighed;
  std::vector<int> jointGroupScratch;
  bool anyPending = false;
  // The objects still to visit in addBody's walk; its memory is kept for the
  // next body (a load adds thousands).
  std::vector<GameObject*> walkScratch;
  // Bodies built within an insertion hold, in the order they were built.
  int insertionHolds = 0;
  std::vector<physics_detail::Body*> waitingToJoin;
  // The dynamic bodies the last step simulated (awake), in the order of
  // `bodies`: the fall check after the step looks at these alone.
  std::vector<physics_detail::Body*> awake;
  // The bodies with a rigid body on an object above theirs: the only ones
  // whose poses another body's written pose can carry along. Found again
  // when bodies come or go or objects change parents.
  std::vector<physics_detail::Body*> nested;
  bool nestedStale = true;
  Stats stats;
  std::vector<PhysicsWorld::StepHook*> stepHooks;
  // Whether the game changed the world since the last step (built, removed,
  // moved or re-shaped something, made or broke a joint, set a kinematic
  // body's velocity), and whether the last step began at rest: the rest
  // step below relies on both.
  bool stirred = true;
  bool restBefore = false;
  bool restSteps = true;  // off: a world at rest is simulated (for tests comparing the two)
  float restStepLength = 0;

  // Bullet objects whose body or collider went, still in the world until the
  // next flush or step takes them all out together (removeLeaving), with
  // the compound shapes they use. Their user pointers are cleared: nothing
  // may take them for a living body or collider.
  struct Leaving {
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCompoundShape> compound;
  };
  std::vector<Leaving> leaving;

  std::unordered_set<physics_detail::PairKey, physics_detail::PairHash> pairs;
  std::vector<physics_detail::TriggerEvent> events;   // gathered by the last step
  std::vector<physics_detail::TriggerEvent> lateExits;  // pairs ended by removal, told after the next step

  void step(float dt, const Vec3& gravity);

  // ---- registration (from components) ----
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  void bodySettingsChanged(physics_detail::Body& b, bool structural);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void colliderChanged(Collider& c);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void jointChanged(Joint& j, bool reanchor);
  void jointSettingsChanged(Joint& j);
  void parentChanged(GameObject& obj);

  // The records of components; null when the component has none here.
  physics_detail::Body* bodyOf(const Rigidbody& rb);
  physics_detail::ColliderSlot* slotOf(const Collider& c);
  physics_detail::JointSlot* slotOf(const Joint& j);

  // ---- internals ----
  physics_detail::Body* ownerFor(GameObject& obj, const physics_detail::Body* skip = nullptr);
  void attach(physics_detail::ColliderSlot& s, physics_detail::Body& b);
  void detach(physics_detail::ColliderSlot& s);
  void makeStandalone(physics_detail::ColliderSlot& s);
  void removeStandalone(physics_detail::ColliderSlot& s);
  void buildStandalone(physics_detail::ColliderSlot& s);
  void placeStandalone(physics_detail::ColliderSlot& s);
  void wakeAround(const btCollisionObject& obj);
  void markDirty(physics_detail::Body& b);
  void markDirty(physics_detail::JointSlot& j);
  void markBodyJointsDirty(physics_detail::Body& b);
  void buildShape(physics_detail::ColliderSlot& s, const Vec3& scale, bool forDynamicBody);
  void rebuildBody(physics_detail::Body& b);
  void addToWorld(physics_detail::Body& b);
  // The bodies built within an insertion hold, into the world now.
  void joinWaiting();
  // Out of the world, or out of the bodies waiting to join it.
  void removeFromWorld(physics_detail::Body& b);
  // Hands an object that goes for good (with the compound it uses) to the
  // next removeLeaving; `wake`: what rests on it wakes now.
  void retire(std::unique_ptr<btCollisionObject> object, std::unique_ptr<btCompoundShape> compound, bool wake);
  // Takes every retired object out of the world together.
  void removeLeaving();
  void buildJoint(physics_detail::JointSlot& j);
  // Motors, slider limits, lengths and break thresholds onto the constraint
  // as it stands, for steps of `dt`.
  void applyJointSettings(physics_detail::JointSlot& j, float dt);
  // How far the joint's two points are apart beyond what it allows, metres.
  float jointSeparation(const physics_detail::JointSlot& j) const;
  void dropConstraint(physics_detail::JointSlot& j);
  void purgePairs(Collider& c);
  // Builds what changed: new or removed bodies and colliders, compound
  // rebuilds, joints. Within an insertion hold, built bodies wait to join.
  void buildPending();
  // Builds what changed and lets waiting bodies in: the world is whole, as a
  // step, a query or a character's move needs it.
  void flush();
  void pushTransforms();
  void pullPoses();
  void findNested();
  // The trigger pairs of the manifolds, told as entered, staying or left;
  // `unchanged`: the manifolds are those of the last gathering (a rest
  // step), so its pairs all stay.
  void gatherTriggers(bool unchanged = false);
  // Whether Bullet's step would change nothing: every dynamic body asleep
  // without velocity or force, no character moved, nothing stirred.
  bool atRest(float dt, bool gravityChanged);
  void checkBrokenJoints();
  // Before the step: joints already pulled farther open than they can stand
  // give way (are disabled; checkBrokenJoints tells and removes them).
  void releaseTornJoints();
  // Heavier in the solver, for one step: every awake body tied by joints to
  // one more than kJointMassRatio times heavier (see PhysicsJoints.cpp).
  void weighJointedBodies();
  void unweighJointedBodies();
  void removeFallen();
  void deliver();

  // Pose helpers.
  btTransform bodyTransformFor(const physics_detail::Body& b, const Vec3& objPos, const Quat& objRot) const;
  void objectPoseOf(const physics_detail::Body& b, Vec3& pos, Quat& rot) const;
  bool relativePose(const physics_detail::Body& b, const physics_detail::ColliderSlot& s, Vec3& pos, Quat& rot,
                    Vec3& scale) const;
  uint64_t chainVersion(const physics_detail::Body& b, const physics_detail::ColliderSlot& s) const;
  btTransform childTransform(const physics_detail::Body& b, const physics_detail::ColliderSlot& s) const;
  btTransform colliderWorldFrame(const physics_detail::ColliderSlot& s) const;
  // The collider a Bullet object and compound child index stand for.
  Collider* colliderOf(const btCollisionObject* obj, int childIndex) const;
  // The collider's frame in world space (for containment tests).
  bool worldFrameOf(const btCollisionObject* obj, int childIndex, btTransform& frame,
                    const btCollisionShape*& shape) const;
};

}  // namespace bw
