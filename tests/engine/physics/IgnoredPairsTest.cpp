// Pairs of bodies kept from colliding with each other: a box dropped on its
// partner falls through it to the ground, while it still lands on any other
// box, and the partner still stands on the ground.
#include <string>

#include "PhysicsFixture.h"

namespace bw::physics_test {
namespace {

class IgnoredPairsTest : public PhysicsTest {};

TEST_F(IgnoredPairsTest, ABoxFallsThroughItsPartnerOnlyAndLandsOnTheGround) {
  enum class Setup { None, Pair, PairLifted, PairBeforeRebuild, PartnerIsAGroup, ThirdBoxBelow };
  const struct {
    const char* name;
    Setup setup;
    float restsAt;  // m: the dropped box's centre height at rest
  } cases[] = {
      {"no pair: lands on the box below", Setup::None, 1.5f},
      {"a pair: falls through to the ground", Setup::Pair, 0.5f},
      {"a pair taken off again: lands on it", Setup::PairLifted, 1.5f},
      {"a pair kept while the partner's body is switched off and on", Setup::PairBeforeRebuild, 0.5f},
      {"the partner a welded group: through its member too", Setup::PartnerIsAGroup, 0.5f},
      {"a third box below, not of the pair: lands on it", Setup::ThirdBoxBelow, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ground();
    // The partner stands on the ground, at x = 0 (or, as a group, with a
    // member standing there); the third box at x = 3.
    GameObject* partner = nullptr;
    if (c.setup == Setup::PartnerIsAGroup) {
      partner = box("Group", {-1.5f, 0.5f, 0}, {1, 1, 1}, dynamic(2));
      box("Member", {0, 0.5f, 0}, {1, 1, 1}, std::nullopt, partner);
    } else {
      partner = box("Partner", {0, 0.5f, 0}, {1, 1, 1}, dynamic(2));
    }
    GameObject* third = box("Third", {3, 0.5f, 0}, {1, 1, 1}, dynamic(2));
    const float dropX = c.setup == Setup::ThirdBoxBelow ? 3.0f : 0.0f;
    GameObject* dropped = box("Dropped", {dropX, 3.0f, 0}, {0.9f, 1, 0.9f}, dynamic(1));
    Rigidbody& a = *partner->getComponent<Rigidbody>();
    Rigidbody& b = *dropped->getComponent<Rigidbody>();
    if (c.setup != Setup::None) Physics::ignoreCollision(a, b);
    if (c.setup == Setup::PairLifted) Physics::ignoreCollision(b, a, false);
    EXPECT_EQ(Physics::collisionIgnored(a, b), c.setup != Setup::None && c.setup != Setup::PairLifted);
    EXPECT_EQ(Physics::collisionIgnored(b, a), Physics::collisionIgnored(a, b)) << "a pair has no order";
    EXPECT_FALSE(Physics::collisionIgnored(a, *third->getComponent<Rigidbody>()));
    frames(5);
    if (c.setup == Setup::PairBeforeRebuild) {
      a.setEnabled(false);
      frames(1);
      a.setEnabled(true);
    }
    frames(150);
    EXPECT_NEAR(dropped->transform().position().y, c.restsAt, 0.05f);
    EXPECT_NEAR(partner->transform().position().y, 0.5f, 0.05f) << "the partner still stands on the ground";
    EXPECT_NEAR(third->transform().position().y, 0.5f, 0.05f);
    for (GameObject* o : {partner, third, dropped}) scene().destroy(o);
    scene().destroy(scene().find("Ground"));
    frames(1);
  }
}

TEST_F(IgnoredPairsTest, ABodyThatGoesTakesItsPairsAndTwoBoxesInsideEachOtherStayThere) {
  ground();
  // Two boxes put down inside each other: with the pair they stay as they
  // are, without it they are pushed apart.
  GameObject* a = box("A", {0, 0.5f, 0}, {1, 1, 1}, dynamic(2));
  GameObject* b = box("B", {0.3f, 0.5f, 0}, {1, 1, 1}, dynamic(2));
  Physics::ignoreCollision(*a->getComponent<Rigidbody>(), *b->getComponent<Rigidbody>());
  frames(60);
  EXPECT_NEAR(b->transform().position().x - a->transform().position().x, 0.3f, 0.02f);

  // A goes; a box made later in its place is no partner of B's and pushes it away.
  scene().destroy(a);
  frames(1);
  GameObject* c = box("C", {0, 0.5f, 0}, {1, 1, 1}, dynamic(2));
  EXPECT_FALSE(Physics::collisionIgnored(*c->getComponent<Rigidbody>(), *b->getComponent<Rigidbody>()));
  frames(60);
  EXPECT_GT(std::abs(b->transform().position().x - c->transform().position().x), 0.8f)
      << "pushed apart from 0.3 m (the solver takes a little of the depth each step)";
}

}  // namespace
}  // namespace bw::physics_test
