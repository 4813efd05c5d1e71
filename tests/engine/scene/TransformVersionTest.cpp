// Versions and cached world poses of transforms: a change shows in the
// version of the changed transform and of everything below it, never above
// or beside it, and a world pose read after any change is the one its chain
// of local values gives, however stale its cache was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {
namespace {

// The world pose worked out from the local values alone, root first.
struct Pose {
  Vec3 position;
  Quat rotation;
  // One is the neutral start, because the fold multiplies each scale into this; starting from zero
  // would collapse every position below the root onto it.
  Vec3 scale{1, 1, 1};
};

// Climbs the parent pointers from `t` up to its root, then folds the local values back down from
// the root. It reads local values only, never a world getter, so the result does not depend on the
// caches under test and leaves them as stale as they were.
Pose foldedPose(const Transform& t) {
  std::vector<const Transform*> chain;
  for (const Transform* c = &t; c; c = c->parent() ? &c->parent()->transform() : nullptr) chain.push_back(c);
  Pose p;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform& c = **it;
    // Position comes first because it needs the parent's rotation and scale, which the next two
    // lines overwrite. Mid's (1, 0, 0) is scaled by Root's 2 to (2, 0, 0), turned by Root's 90
    // degrees and added to (1, 2, 3), so Mid ends 2 units from Root.
    p.position = p.position + p.rotation * Vec3::scale(p.scale, c.localPosition());
    p.rotation = (p.rotation * c.localRotation()).normalized();
    // Scales multiply axis by axis and ignore the rotations between them, which is what
    // `lossyScale()` is compared with.
    p.scale = Vec3::scale(p.scale, c.localScale());
  }
  return p;
}

::testing::AssertionResult poseMatches(const Transform& t) {
  const Pose want = foldedPose(t);
  const Vec3 pos = t.position();
  const Quat rot = t.rotation();
  const Vec3 scale = t.lossyScale();
  // The dot product is taken without its sign since q and -q are the same rotation. It is the
  // cosine of half the angle, so the limit lets through about 0.16 degrees. A NaN in a world pose
  // makes a comparison false and so counts as a mismatch.
  if ((pos - want.position).length() < 1e-4f && std::fabs(Quat::dot(rot, want.rotation)) > 1 - 1e-6f &&
      (scale - want.scale).length() < 1e-4f)
    return ::testing::AssertionSuccess();
  // The message gives positions only: when just the rotation or the scale is off, the two printed
  // positions agree.
  return ::testing::AssertionFailure() << "\"" << t.gameObject().name() << "\" is at (" << pos.x << ", " << pos.y
                                       << ", " << pos.z << "), its chain says (" << want.position.x << ", "
                                       << want.position.y << ", " << want.position.z << ")";
}

// Builds the chain Root, Mid, Leaf and a separate root, Other, anew for each test. The tests
// change mostly Mid, which has something above, below and beside it.
class TransformVersionTest : public test::EngineTest {
 protected:
  TransformVersionTest() {
    root_ = scene().createObject("Root");
    root_->transform().setLocalPosition({1, 2, 3});
    root_->transform().setLocalRotation(Quat::euler(0, 90, 0));
    root_->transform().setLocalScale({2, 2, 2});
    mid_ = scene().createObject("Mid", root_);
    mid_->transform().setLocalPosition({1, 0, 0});
    // Mid's starting values are written out again where the first test resets it, and the test of
    // partly refused poses expects this rotation too, so a change here must be made there as well.
    mid_->transform().setLocalRotation(Quat::euler(30, 0, 0));
    leaf_ = scene().createObject("Leaf", mid_);
    leaf_->transform().setLocalPosition({0, 1, 0});
    other_ = scene().createObject("Other");
    other_->transform().setLocalPosition({-4, 0, 1});
    other_->transform().setLocalRotation(Quat::euler(0, 0, 45));
  }
  // Reads every world pose, so that each cache is warm before a change.
  void readAll() {
    for (GameObject* o : {root_, mid_, leaf_, other_}) (void)o->transform().position();
  }

  // Plain pointers to objects made through the scene; the fixture does not delete them.
  GameObject* root_ = nullptr;
  GameObject* mid_ = nullptr;
  GameObject* leaf_ = nullptr;
  GameObject* other_ = nullptr;
};

struct MidChange {
  // Labels the trace, and is also compared as text to exempt the one case in which Leaf need not
  // move, so renaming that case means changing both places.
  std::string name;
  std::function<void(Transform& mid, GameObject* other)> apply;
};

// Notes the versions around Mid, applies one change to Mid and compares. Other must keep its
// version even when Mid becomes its child: gaining a child is no change to the parent's own pose.
TEST_F(TransformVersionTest, EveryChangeOfTheMiddleShowsBelowItNotAboveOrBesideAndTheLeafFollows) {
  // Each change must really move Leaf from the starting pose. Leaf sits at (0, 1, 0) under Mid, so
  // a scale of {3, 1, 1} would leave it in place and fail the check that it moved, while {1, 3,
  // 0.5} triples its distance.
  const std::vector<MidChange> changes = {
      {"setLocalPosition", [](Transform& t, GameObject*) { t.setLocalPosition({0, 3, -1}); }},
      {"setLocalRotation", [](Transform& t, GameObject*) { t.setLocalRotation(Quat::euler(0, 0, 60)); }},
      {"setLocalScale", [](Transform& t, GameObject*) { t.setLocalScale({1, 3, 0.5f}); }},
      {"setLocalEulerAngles", [](Transform& t, GameObject*) { t.setLocalEulerAngles({10, 20, 30}); }},
      {"setPosition", [](Transform& t, GameObject*) { t.setPosition({5, 5, 5}); }},
      {"setRotation", [](Transform& t, GameObject*) { t.setRotation(Quat::euler(45, 0, 0)); }},
      {"setEulerAngles", [](Transform& t, GameObject*) { t.setEulerAngles({0, 45, 0}); }},
      {"setPositionAndRotation",
       [](Transform& t, GameObject*) { t.setPositionAndRotation({-1, 0, 2}, Quat::euler(0, 10, 0)); }},
      {"translate", [](Transform& t, GameObject*) { t.translate({0, -2, 0}); }},
      {"rotate", [](Transform& t, GameObject*) { t.rotate({0, 0, 90}); }},
      {"setParent keeping the world pose", [](Transform& t, GameObject* other) { t.setParent(other, true); }},
      {"setParent keeping the local values", [](Transform& t, GameObject* other) { t.setParent(other, false); }},
      {"setParent to the scene's roots", [](Transform& t, GameObject*) { t.setParent(nullptr, false); }},
  };
  for (const MidChange& c : changes) {
    SCOPED_TRACE(c.name);
    // Without warm caches a getter would have to work the pose out anyway, and a change that
    // failed to reach a cache would go unnoticed.
    readAll();
    const uint64_t root = root_->transform().version(), mid = mid_->transform().version();
    const uint64_t leaf = leaf_->transform().version(), other = other_->transform().version();
    const uint64_t leafOwn = leaf_->transform().localVersion();
    const Vec3 leafWas = leaf_->transform().position();
    c.apply(mid_->transform(), other_);
    EXPECT_EQ(root_->transform().version(), root);
    EXPECT_EQ(other_->transform().version(), other);
    EXPECT_NE(mid_->transform().version(), mid);
    // Compares numbers of two different objects, which makes sense only if versions rise in one
    // order across transforms. The constructor sets Leaf after Mid, so in the first case Mid has
    // to overtake it.
    EXPECT_GT(mid_->transform().localVersion(), leafOwn) << "a later change has a greater version";
    EXPECT_NE(leaf_->transform().version(), leaf);
    // `version()` also answers for the ancestors, `localVersion()` for the object's own values
    // alone, so here the first moves and the second stays.
    EXPECT_EQ(leaf_->transform().localVersion(), leafOwn) << "the leaf's own values did not change";
    EXPECT_TRUE(poseMatches(mid_->transform()));
    EXPECT_TRUE(poseMatches(leaf_->transform()));
    // Keeping the world pose rewrites Mid's local values to fit the new parent, so Leaf may stay
    // where it was although its version changes.
    if (c.name != "setParent keeping the world pose") {
      EXPECT_GT((leaf_->transform().position() - leafWas).length(), 1e-3f) << "the leaf moved with its parent";
    }
    // Back where it was for the next case.
    mid_->transform().setParent(root_, false);
    mid_->transform().setLocalPosition({1, 0, 0});
    mid_->transform().setLocalRotation(Quat::euler(30, 0, 0));
    // The constructor never sets Mid's scale, so the reset relies on one being the default.
    mid_->transform().setLocalScale({1, 1, 1});
  }
}

// `belowVersion()` tells of changes strictly beneath an object: when Mid turns, Root is marked but
// Mid is not. A boundary takes the mark from below and passes none on, not even for its own moves.
TEST_F(TransformVersionTest, AChangeBelowMarksTheObjectsAboveUpToTheNextBoundary) {
  struct Case {
    const char* what;
    bool midIsBoundary;
    std::function<void()> change;
    bool rootMarked, midMarked;
  };
  // The cases run in order on the same objects with no reset. The last one puts Other under Leaf,
  // so a case added after it would no longer find Other beside the chain.
  const Case cases[] = {
      {"the leaf moves", false, [this] { leaf_->transform().setLocalPosition({0, 2, 0}); },
       true, true},
      {"the middle turns", false, [this] { mid_->transform().setLocalRotation(Quat::euler(0, 10, 0)); },
       true, false},
      {"the root moves", false, [this] { root_->transform().setLocalPosition({0, 0, 0}); },
       false, false},
      {"the leaf moves below a boundary", true,
       [this] { leaf_->transform().setLocalScale({2, 2, 2}); }, false, true},
      {"the boundary itself moves", true,
       [this] { mid_->transform().setLocalPosition({5, 0, 0}); }, false, false},
      {"a new child of the leaf", false, [this] { scene().createObject("New", leaf_); },
       true, true},
      {"the other object comes under the leaf", true,
       [this] { other_->transform().setParent(leaf_); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the versions are read, so that whatever the switch itself may mark is not taken
    // for an effect of the change.
    mid_->transform().setChangeBoundary(c.midIsBoundary);
    const uint64_t root0 = root_->transform().belowVersion(), mid0 = mid_->transform().belowVersion();
    const uint64_t other0 = other_->transform().belowVersion();
    c.change();
    // Comparing two bools checks both directions: a mark that should not be there fails just like
    // a missing one.
    EXPECT_EQ(root_->transform().belowVersion() != root0, c.rootMarked);
    EXPECT_EQ(mid_->transform().belowVersion() != mid0, c.midMarked);
    EXPECT_EQ(other_->transform().belowVersion(), other0) << "nothing beside is marked";
  }
}

TEST_F(TransformVersionTest, ARefusedValueChangesNeitherVersionNorPose) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The combined setter gets a NaN in both parts, since one good part would be applied and change
  // the version. The last entry has no bad number: setting the parent it already has must count as
  // no change.
  const std::vector<MidChange> refusals = {
      {"setLocalPosition", [nan](Transform& t, GameObject*) { t.setLocalPosition({nan, 0, 0}); }},
      {"setLocalRotation", [nan](Transform& t, GameObject*) { t.setLocalRotation(Quat{nan, 0, 0, 1}); }},
      {"setLocalScale", [nan](Transform& t, GameObject*) { t.setLocalScale({1, nan, 1}); }},
      {"setPosition", [nan](Transform& t, GameObject*) { t.setPosition({0, 0, nan}); }},
      {"setPositionAndRotation",
       [nan](Transform& t, GameObject*) { t.setPositionAndRotation({nan, 0, 0}, Quat{0, nan, 0, 1}); }},
      {"setParent to its own parent", [](Transform& t, GameObject*) { t.setParent(t.parent()); }},
  };
  for (const MidChange& c : refusals) {
    SCOPED_TRACE(c.name);
    readAll();
    const uint64_t mid = mid_->transform().version(), leaf = leaf_->transform().version();
    const Vec3 leafWas = leaf_->transform().position();
    c.apply(mid_->transform(), other_);
    EXPECT_EQ(mid_->transform().version(), mid);
    EXPECT_EQ(leaf_->transform().version(), leaf);
    // Compared exactly, without a tolerance, as a refused call may not shift the pose even by
    // rounding.
    EXPECT_TRUE(leaf_->transform().position() == leafWas);
  }
  // Checked once after the loop, so each message must have come from at least one case, not from
  // each case.
  EXPECT_TRUE(log_.contains("non-finite position refused"));
  EXPECT_TRUE(log_.contains("non-finite rotation refused"));
  EXPECT_TRUE(log_.contains("non-finite scale refused"));
}

TEST_F(TransformVersionTest, PositionAndRotationTogetherRefuseOnlyTheirNonFinitePart) {
  const float inf = std::numeric_limits<float>::infinity();
  // The position is applied while Mid keeps its 30 degrees about x. The second call is the mirror
  // image: the rotation is applied and the position stays at the (4, 4, 4) set here.
  mid_->transform().setPositionAndRotation({4, 4, 4}, Quat{inf, 0, 0, 1});
  EXPECT_TRUE((mid_->transform().position() - Vec3{4, 4, 4}).length() < 1e-4f);
  EXPECT_NEAR(Quat::angle(mid_->transform().localRotation(), Quat::euler(30, 0, 0)), 0.0f, 1e-3f);
  mid_->transform().setPositionAndRotation({inf, 0, 0}, Quat::euler(0, 0, 20));
  EXPECT_TRUE((mid_->transform().position() - Vec3{4, 4, 4}).length() < 1e-4f);
  EXPECT_NEAR(Quat::angle(mid_->transform().rotation(), Quat::euler(0, 0, 20)), 0.0f, 1e-3f);
  EXPECT_TRUE(log_.contains("non-finite rotation refused"));
  EXPECT_TRUE(log_.contains("non-finite position refused"));
}

// A mix of moves at every depth, with reads of some objects in between and
// of others only long after: every cache must notice every change above it.
TEST_F(TransformVersionTest, StaleCachesAtAnyDepthCatchUpWithEveryMoveAbove) {
  // Makes the chain four deep, with Twig as a second branch under Mid.
  GameObject* deep = scene().createObject("Deep", leaf_);
  deep->transform().setLocalPosition({0, 0, 2});
  GameObject* twig = scene().createObject("Twig", mid_);
  twig->transform().setLocalPosition({-1, 0, 0});
  std::vector<GameObject*> all = {root_, mid_, leaf_, deep, twig, other_};
  // The order matters. Mid can go under Deep only because Leaf, with Deep and Twig below it, was
  // moved to Other two steps earlier; before that it would have closed a loop. At the end Leaf is
  // a root with Deep and Twig under it, and Mid under Deep.
  const std::vector<std::function<void()>> moves = {
      [&] { root_->transform().translate({0.5f, 0, 0}); },
      [&] { mid_->transform().rotate({0, 15, 0}); },
      [&] { root_->transform().setLocalScale({1, 0.5f, 1}); },
      [&] { leaf_->transform().setPosition({0, 10, 0}); },
      [&] { twig->transform().setParent(leaf_, true); },
      [&] { root_->transform().setPositionAndRotation({3, 0, 0}, Quat::euler(0, 0, 30)); },
      [&] { leaf_->transform().setParent(other_, false); },
      [&] { other_->transform().setLocalRotation(Quat::euler(90, 0, 0)); },
      [&] { mid_->transform().setParent(deep, true); },
      [&] { leaf_->transform().setParent(nullptr, true); },
  };
  // Even moves read Root, Leaf and Twig, odd moves Mid, Deep and Other, so a cache has to catch up
  // with two moves at once. Poses are compared with the current local values, not with the pose
  // before the move, so uneven scales along the chain do no harm.
  for (size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    moves[i]();
    // Every other object read now; the rest only after the last move.
    for (size_t k = i % 2; k < all.size(); k += 2) EXPECT_TRUE(poseMatches(all[k]->transform()));
  }
  for (GameObject* o : all) EXPECT_TRUE(poseMatches(o->transform()));
}

}  // namespace
}  // namespace bw
