// What a material does to a body on the range: how far it slides down a
// ramp, how high it bounces, and when it knocks.
#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "game/tools/ToolsFixture.h"
#include "objects/Surface.h"

namespace bw::test {
namespace {

class SurfaceTest : public ToolsFixture {
 protected:
  // A static ramp falling away along +z at `degrees`, its top near the origin.
  void ramp(float degrees) {
    GameObject* r = scene().createObject("Ramp");
    r->setLayer(kObjectLayer);
    r->transform().setPosition({0, 5, 10});
    r->transform().setRotation(Quat::euler(degrees, 0, 0));
    r->addComponent<BoxCollider>(Vec3{4, 0.5f, 24});
  }
  GameObject* withMaterial(GameObject* obj, const char* material) {
    EXPECT_TRUE(Surface::SetMaterial(*obj, material));
    return obj;
  }
};

TEST_F(SurfaceTest, TheTableHoldsEachMaterialWithItsSound) {
  for (const char* name : {"Wood", "Metal", "Rubber", "Ice", "Bouncy"}) {
    SCOPED_TRACE(name);
    const SurfaceKind* k = Surfaces::material(name);
    ASSERT_NE(k, nullptr);
    EXPECT_NE(AudioClips::find(k->sound), nullptr);
  }
  EXPECT_EQ(Surfaces::material("Cheese"), nullptr);
  GameObject* b = box("B", {0, 0.5f, 3});
  log_.clear();
  EXPECT_FALSE(Surface::SetMaterial(*b, "Cheese"));
  EXPECT_TRUE(log_.contains("no material \"Cheese\""));
  EXPECT_EQ(b->getComponent<Surface>(), nullptr);
  EXPECT_EQ(Surfaces::palette().size(), 12u);
}

// Side by side down a 15° ramp: the icy block slides off far ahead, the
// wooden one grips (0.6 on the ramp's 0.5 beats tan 15°).
TEST_F(SurfaceTest, IceSlidesABlockFartherDownARampThanWood) {
  ramp(15);
  struct Case {
    const char* material;
    float x;
  };
  const Case cases[] = {{"Wood", -1.2f}, {"Ice", 1.2f}};
  std::vector<GameObject*> blocks;
  for (const Case& c : cases) {
    // On the ramp's surface near its top: 0.25 thick, 15° down along +z.
    GameObject* b = box(c.material, {c.x, 0, 0});
    const float along = -8.0f;
    const Quat tilt = Quat::euler(15, 0, 0);
    b->transform().setPosition(Vec3{0, 5, 10} + tilt * Vec3{c.x, 0.25f + 0.5f + 0.01f, along});
    b->transform().setRotation(tilt);
    b->transform().setLocalScale({0.8f, 1, 1});
    withMaterial(b, c.material);
    blocks.push_back(b);
  }
  frames(1);
  const Vec3 wood0 = blocks[0]->transform().position(), ice0 = blocks[1]->transform().position();
  frames(120);
  const float wood = (blocks[0]->transform().position() - wood0).length();
  const float ice = (blocks[1]->transform().position() - ice0).length();
  EXPECT_LT(wood, 0.2f) << "wood holds on a 15 degree slope";
  EXPECT_GT(ice, 3.0f) << "ice slides";
}

// Dropped from 3 m onto the ground: the bouncy block comes back up most of
// the way, the metal one hardly leaves it.
TEST_F(SurfaceTest, BouncyReboundsHigherThanMetal) {
  struct Case {
    const char* material;
    float atLeast, atMost;  // m, the top of the rebound's centre above the resting height 0.5
  };
  const Case cases[] = {{"Bouncy", 1.5f, 3.0f}, {"Metal", 0.0f, 0.3f}, {"Rubber", 0.2f, 1.2f}};
  std::vector<GameObject*> blocks;
  float x = -4;
  for (const Case& c : cases) blocks.push_back(withMaterial(box(c.material, {x += 3, 3.5f, 4}), c.material));
  frames(1);
  // Until all have hit the ground once.
  for (int i = 0; i < 60 && blocks[0]->transform().position().y > 0.6f; ++i) frames(1);
  float tops[3] = {-1e9f, -1e9f, -1e9f};
  for (int i = 0; i < 90; ++i) {
    frames(1);
    for (int k = 0; k < 3; ++k) tops[k] = std::max(tops[k], blocks[k]->transform().position().y);
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].material);
    EXPECT_GE(tops[k] - 0.5f, cases[k].atLeast);
    EXPECT_LE(tops[k] - 0.5f, cases[k].atMost);
  }
  EXPECT_GT(tops[0], tops[1] + 1.0f);
}

TEST_F(SurfaceTest, AHardHitKnocksAndRestingContactDoesNot) {
  GameObject* resting = withMaterial(box("Resting", {-2, 0.5f, 4}), "Metal");
  GameObject* falling = withMaterial(box("Falling", {2, 4.5f, 4}), "Metal");
  frames(1);
  // 4 m of fall: about 8.9 m/s at the ground.
  for (int i = 0; i < 90; ++i) frames(1);
  Surface* hit = falling->getComponent<Surface>();
  EXPECT_GE(hit->knocks(), 1);
  EXPECT_NEAR(hit->lastKnockSpeed(), 8.9f, 1.0f);
  AudioSource* sound = nullptr;
  for (AudioSource* a : falling->getComponents<AudioSource>())
    if (a->clip == "ImpactMetal") sound = a;
  ASSERT_NE(sound, nullptr);
  EXPECT_GT(sound->volume, 0.9f) << "a fast hit is loud";
  // The block that lay there all along, and the one now resting, stay quiet.
  EXPECT_EQ(resting->getComponent<Surface>()->knocks(), 0);
  const int after = hit->knocks();
  frames(120);
  EXPECT_EQ(hit->knocks(), after);
  EXPECT_EQ(resting->getComponent<Surface>()->knocks(), 0);
}

TEST_F(SurfaceTest, APileComingDownKnocksAtMostTheSceneLimitAtOnce) {
  std::vector<Surface*> pile;
  for (int i = 0; i < 20; ++i)
    pile.push_back(withMaterial(box("P" + std::to_string(i), {float(i % 5) * 1.5f - 3, 4.5f, 6.0f + float(i / 5) * 1.5f}),
                                "Wood")
                       ->getComponent<Surface>());
  int total = 0;
  for (int i = 0; i < 60; ++i) frames(1);  // they all land within a frame of each other
  for (Surface* s : pile) total += s->knocks();
  // Each lands once at about 8.9 m/s (wood gives back too little for a
  // second knock): the first few sound, the rest are held back.
  EXPECT_EQ(total, Surface::kKnocksPerWindow);
}

TEST_F(SurfaceTest, AMaterialSetsTheBodysSurfaceAndAWeldedMemberWaits) {
  GameObject* root = box("Root", {0, 0.5f, 3});
  GameObject* part = member("Part", root, {0, 1, 0});
  withMaterial(root, "Ice");
  const SurfaceKind& ice = *Surfaces::material("Ice");
  EXPECT_EQ(root->getComponent<Rigidbody>()->friction(), ice.friction);
  EXPECT_EQ(root->getComponent<Rigidbody>()->restitution(), ice.restitution);
  withMaterial(part, "Bouncy");
  frames(2);
  EXPECT_EQ(root->getComponent<Rigidbody>()->friction(), ice.friction) << "the group's body keeps its root's surface";
}

}  // namespace
}  // namespace bw::test
