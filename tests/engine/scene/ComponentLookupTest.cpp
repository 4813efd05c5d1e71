// Finding a component by its class: registered classes answer through the
// registry's chain of bases, everything else through a cast, and both must
// find exactly what a cast finds.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace bw::test {

struct LookupBase : Component {
  BW_COMPONENT(LookupBase)
};
BW_REFLECT(LookupBase, Component)

struct LookupDerived : LookupBase {
  BW_COMPONENT(LookupDerived)
};
BW_REFLECT(LookupDerived, LookupBase)

// A subclass that names no type of its own: its instances report its base's.
struct LookupUnnamed : LookupDerived {};

// An interface outside the component classes.
struct LookupInterface {
  virtual ~LookupInterface() = default;
};
struct LookupWithInterface : Component, LookupInterface {
  BW_COMPONENT(LookupWithInterface)
};
BW_REFLECT(LookupWithInterface, Component)

static_assert(OwnRegisteredType<LookupDerived>);
static_assert(!OwnRegisteredType<LookupUnnamed>);
static_assert(!OwnRegisteredType<LookupInterface>);

TEST(ComponentLookup, FindsWhatACastFinds) {
  Scene scene("Lookup");
  GameObject* mixed = scene.createObject("Mixed");
  auto* base = mixed->addComponent<LookupBase>();
  auto* unnamed = mixed->addComponent<LookupUnnamed>();
  auto* withInterface = mixed->addComponent<LookupWithInterface>();

  EXPECT_EQ(mixed->getComponent<LookupBase>(), base);
  EXPECT_EQ(mixed->getComponent<Component>(), base);
  EXPECT_EQ(mixed->getComponent<LookupDerived>(), unnamed);
  EXPECT_EQ(mixed->getComponent<LookupUnnamed>(), unnamed);
  EXPECT_EQ(mixed->getComponent<LookupInterface>(), withInterface);
  EXPECT_EQ(mixed->getComponents<LookupBase>(), (std::vector<LookupBase*>{base, unnamed}));
  EXPECT_EQ(mixed->getComponents<Component>().size(), 3u);

  // A plain LookupDerived is not the subclass, though it reports the same type.
  GameObject* plain = scene.createObject("Plain");
  auto* derived = plain->addComponent<LookupDerived>();
  EXPECT_EQ(plain->getComponent<LookupUnnamed>(), nullptr);
  EXPECT_EQ(plain->getComponent<LookupWithInterface>(), nullptr);
  EXPECT_EQ(plain->getComponent<LookupInterface>(), nullptr);
  EXPECT_EQ(plain->getComponent<LookupBase>(), derived);
  const GameObject& constPlain = *plain;
  EXPECT_EQ(constPlain.getComponent<const LookupDerived>(), derived);
}

}  // namespace bw::test
