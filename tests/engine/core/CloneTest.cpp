/*
 * Checks what instantiate makes of an object tree: which field values reach the copy, which
 * references are turned to the copy's own parts, and when lifecycle calls run. The small component
 * types here are registered by name with BW_REFLECT, and cloning, data loading and log messages
 * all work from those registered fields. Probe, from the fixture, records its lifecycle calls in a
 * shared list that tests clear before the step they measure. The later tests apply the same
 * machinery to templates, faulty scene data, and lookups of types and operations by name.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CoreFixture.h"

namespace bw::test {

namespace {
// Fields of the kinds a clone assigns straight from its original.
class Gauge : public Component {
  BW_COMPONENT(Gauge)
 public:
  // The default is not 0, so a copy that refused a value can be told from one that was zeroed.
  float level = 1;
  Quat turn;
  std::vector<float> marks;
  std::vector<bool> lamps;
  std::string note;
};
}  // namespace

// The names given here are the ones that log lines show, as in "Gauge.level".
BW_REFLECT(Gauge, Component, field("level", &Gauge::level), field("turn", &Gauge::turn),
           field("marks", &Gauge::marks), field("lamps", &Gauge::lamps), field("note", &Gauge::note))

namespace {
// A gauge with a needle of its own, for fields declared along a chain of types.
class NeedleGauge : public Gauge {
  BW_COMPONENT(NeedleGauge)
 public:
  float sweep = 90;
  // Computed from two other fields, so there is nothing to store in a copy: level 3 and sweep 45
  // give 135. It is registered as read-only for that reason.
  float reading() const { return level * sweep; }
};
// Third link of the chain, so that a clone has to gather fields from more than a type and its
// direct base.
class RedNeedleGauge : public NeedleGauge {
  BW_COMPONENT(RedNeedleGauge)
 public:
  Color tint = Color::white();
};

// Clones `egg` while its own clone is being made: from the setter of
// "hatch", which the clone's field copy calls, or from awake.
class Hatchery : public Component {
  BW_COMPONENT(Hatchery)
 public:
  // Static, because the hatching happens inside a clone that the test has no pointer to yet. The
  // values outlive a test, so whoever sets them must reset them.
  static inline const GameObject* egg = nullptr;
  static inline bool fromAwake = false;
  static inline GameObject* hatched = nullptr;
  Ref<GameObject> lid;  // copied after "hatch"
  bool hatch() const { return hatch_; }
  // Being a property, "hatch" is copied through this setter, so a clone runs the code while its
  // remaining fields are still unset.
  void setHatch(bool on) {
    hatch_ = on;
    // Together with the check in awake, this lets just one of the two paths hatch for a given
    // clone.
    if (!fromAwake) hatchEgg();
  }
  void awake() override {
    if (fromAwake) hatchEgg();
  }

 private:
  void hatchEgg() {
    // Does nothing unless the flag is on and an egg is set. The call is a complete instantiate
    // nested in the one that is copying this component.
    if (hatch_ && egg) hatched = scene().instantiate(*egg);
  }
  bool hatch_ = false;
};
}  // namespace

// Each entry names its direct base, which links the types into a chain. For Hatchery the order
// matters: "hatch" comes before "lid", so the nested clone is made while the outer one still has a
// reference to copy.
BW_REFLECT(NeedleGauge, Gauge, field("sweep", &NeedleGauge::sweep), readonly("reading", &NeedleGauge::reading))
BW_REFLECT(RedNeedleGauge, NeedleGauge, field("tint", &RedNeedleGauge::tint))
BW_REFLECT(Hatchery, Component, property("hatch", &Hatchery::hatch, &Hatchery::setHatch),
           field("lid", &Hatchery::lid))

TEST_F(CoreTest, ClonesCopyPlainValuesAsWritingAndReadingThemWould) {
  GameObject* original = scene().createObject("Dial");
  auto* g = original->addComponent<Gauge>();
  g->level = 2.5f;
  g->turn = Quat{0, 0, 2, 0};  // read back from data, a quaternion is normalized
  g->marks = {1, 2, 3};
  g->lamps = {true, false, true};
  g->note = "left";
  Gauge* copy = scene().instantiate(*original)->getComponent<Gauge>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->level, 2.5f);
  // The original holds z = 2 and nothing else, a length of 2, so normalizing gives z = 1.
  EXPECT_FLOAT_EQ(copy->turn.z, 1.0f);
  EXPECT_FLOAT_EQ(copy->turn.w, 0.0f);
  EXPECT_EQ(copy->marks, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(copy->lamps, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(copy->note, "left");
  // Ordinary values must pass without any complaint about a Gauge field.
  EXPECT_FALSE(log_.contains("Gauge."));

  // A number that does not survive writing is refused with a log line, and
  // the copy keeps its default.
  g->level = std::numeric_limits<float>::quiet_NaN();
  // One bad element refuses the whole list: the copy ends up with the empty default, not with {1}.
  g->marks = {1, std::numeric_limits<float>::infinity()};
  copy = scene().instantiate(*original)->getComponent<Gauge>();
  EXPECT_EQ(copy->level, 1.0f);
  EXPECT_TRUE(copy->marks.empty());
  EXPECT_TRUE(log_.contains("Gauge.level"));
  EXPECT_TRUE(log_.contains("Gauge.marks"));
  // A refused field does not stop the copying; fields registered after it still arrive.
  EXPECT_EQ(copy->note, "left");
}

TEST_F(CoreTest, ClonesCopyTheFieldsOfEveryTypeAlongTheChainOfBases) {
  GameObject* original = scene().createObject("Dial");
  auto* g = original->addComponent<RedNeedleGauge>();
  g->level = 3;
  g->note = "right";
  g->sweep = 45;
  g->tint = Color{1, 0, 0, 1};
  const RedNeedleGauge* copy = scene().instantiate(*original)->getComponent<RedNeedleGauge>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->level, 3.0f);
  EXPECT_EQ(copy->note, "right");
  EXPECT_EQ(copy->sweep, 45.0f);
  // The default tint is white, with green at 1, so a 0 here can only come from the original.
  EXPECT_EQ(copy->tint.g, 0.0f);

  // What a clone copies, base type's first; the read-only field is not among them.
  std::vector<std::string> copied;
  // Order is part of the check: Gauge's five fields, then sweep, then tint.
  for (const FieldInfo* f : RedNeedleGauge::staticType().clonedFields()) copied.push_back(f->name);
  EXPECT_EQ(copied, (std::vector<std::string>{"level", "turn", "marks", "lamps", "note", "sweep", "tint"}));
  // A copy of a type lists its own fields, not those of the type it was copied from.
  TypeInfo twin = NeedleGauge::staticType();
  // Guards the call to back() below.
  ASSERT_FALSE(twin.clonedFields().empty());
  // Compares addresses, not names. The last cloned field is sweep, which is also the first of the
  // type's own fields because "reading" is left out. A list carried over with the copy would point
  // into the original type's fields instead.
  EXPECT_EQ(twin.clonedFields().back(), &twin.fields.front());
}

TEST_F(CoreTest, ALogLineOfACloneNamesTheOriginalAsItIsNamedThen) {
  GameObject* original = scene().createObject("Dial");
  // A value that cannot be copied makes each clone log a line that carries the original's name.
  original->addComponent<Gauge>()->level = std::numeric_limits<float>::quiet_NaN();
  scene().instantiate(*original);
  EXPECT_TRUE(log_.contains("clone of \"Dial\": Gauge.level"));
  original->setName("Meter");
  // Empties the log so that the line from the first clone cannot be taken for the second.
  log_.clear();
  scene().instantiate(*original);
  EXPECT_TRUE(log_.contains("clone of \"Meter\": Gauge.level")) << (log_.texts().empty() ? "" : log_.texts()[0]);
}

// Each row: when the clone inside the clone is made. Both trees get their
// own references remapped, whichever clone finishes first.
TEST_F(CoreTest, ACloneMadeWhileAnotherIsMadeRemapsItsOwnReferencesAndLeavesTheOthers) {
  // Both trees hold a reference to a child of their own, so each clone has exactly one reference
  // to remap.
  build(R"({"objects": [
    {"name": "Egg", "components": [{"type": "Probe", "fields": {"label": "egg", "target": "Egg/Yolk"}}],
     "children": [{"name": "Yolk"}]},
    {"name": "Nest", "components": [{"type": "Hatchery", "fields": {"lid": "Nest/Lid"}}],
     "children": [{"name": "Lid"}]}]})");
  GameObject* egg = scene().find("Egg");
  GameObject* nest = scene().find("Nest");
  // Runs the setter on the original while egg is still null, so it only stores the flag. Setting
  // egg first would hatch a clone here.
  nest->getComponent<Hatchery>()->setHatch(true);  // nothing to hatch yet
  Hatchery::egg = egg;
  for (bool fromAwake : {false, true}) {
    Hatchery::fromAwake = fromAwake;
    Hatchery::hatched = nullptr;
    // In the first round the egg is cloned in the middle of the nest's field copy, in the second
    // from the copy's awake. Either way it is finished before this call returns.
    GameObject* nestCopy = scene().instantiate(*nest);
    GameObject* eggCopy = Hatchery::hatched;
    ASSERT_NE(eggCopy, nullptr) << fromAwake;
    EXPECT_EQ(nestCopy->name(), "Nest(Clone)");
    EXPECT_EQ(eggCopy->name(), "Egg(Clone)");
    // Each copy must point at its own child: not at the original's, and not at one belonging to
    // the other clone.
    EXPECT_EQ(nestCopy->getComponent<Hatchery>()->lid.get(), nestCopy->transform().find("Lid")) << fromAwake;
    EXPECT_EQ(eggCopy->getComponent<Probe>()->target.get(), eggCopy->transform().find("Yolk")) << fromAwake;
  }
  // Restored for later tests in the same process; egg would otherwise point into a scene that is
  // gone.
  Hatchery::egg = nullptr;
  Hatchery::fromAwake = false;
}

TEST_F(CoreTest, CloneRemapsReferencesInsideAndKeepsThoseOutside) {
  // Covers references both ways: from root to child, from child to root, and from the child to an
  // object outside the tree. "buddy" names an object in the data but resolves to the Probe on it.
  build(R"({"objects": [
    {"name": "Outside"},
    {"name": "Crate", "tag": "WeldObject", "layer": "Object", "components": [
       {"type": "Probe", "fields": {"label": "root", "target": "Crate/Lid", "buddy": "Crate/Lid"}}],
     "children": [{"name": "Lid", "position": [0, 1, 0], "components": [
       {"type": "Probe", "fields": {"label": "lid", "target": "Outside", "buddy": "Crate"}}]}]}]})");
  GameObject* crate = scene().find("Crate");
  GameObject* outside = scene().find("Outside");
  // Drops what the originals logged while being built, so the counts below belong to the clone
  // alone.
  events().clear();

  GameObject* copy = scene().instantiate(*crate, {10, 0, 0}, Quat::euler(0, 90, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Crate(Clone)");
  EXPECT_EQ(copy->tag(), "WeldObject");
  EXPECT_EQ(copy->layer(), Layers::kObject);
  // Awake of the clone runs inside instantiate.
  EXPECT_EQ(countEvents("awake root"), 1u);
  EXPECT_EQ(countEvents("awake lid"), 1u);

  GameObject* lidCopy = copy->transform().find("Lid");
  ASSERT_NE(lidCopy, nullptr);
  auto* rootProbe = copy->getComponent<Probe>();
  auto* lidProbe = lidCopy->getComponent<Probe>();
  EXPECT_EQ(rootProbe->target.get(), lidCopy);       // inside: remapped
  EXPECT_EQ(rootProbe->buddy.get(), lidProbe);       // component inside: remapped
  EXPECT_EQ(lidProbe->target.get(), outside);        // outside: kept
  EXPECT_EQ(lidProbe->buddy.get(), rootProbe);
  EXPECT_EQ(lidProbe->label, "lid");
  // The original is untouched.
  EXPECT_EQ(crate->getComponent<Probe>()->target.get(), crate->transform().find("Lid"));
  // World pose of the copy's child follows the copy's root.
  Vec3 lidPos = lidCopy->transform().position();
  // The lid sits 1 above the crate. A turn about the y axis leaves that offset alone, so its place
  // is (10, 0, 0) plus (0, 1, 0).
  EXPECT_NEAR(lidPos.x, 10, 1e-5);
  EXPECT_NEAR(lidPos.y, 1, 1e-5);
}

TEST_F(CoreTest, CloneOfInactiveTemplateWaitsForActivation) {
  GameObject* original = scene().createObject("Hidden");
  // Switched off before the Probe is added, so the original has not been awakened either.
  original->setActive(false);
  original->addComponent<Probe>()->label = "h";
  events().clear();
  GameObject* copy = scene().instantiate(*original);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(events().empty());
  // The postponed awake runs now, ahead of enable. The exact comparison also shows that start has
  // not run, as no frame has passed.
  copy->setActive(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"awake h", "enable h"}));
}

TEST_F(CoreTest, TemplatesNeverRunAndTheirInstancesDo) {
  ASSERT_TRUE(engine_.templates().loadJson(json::parse(R"({"templates": [
      {"name": "Bolt", "components": [{"type": "Probe", "fields": {"label": "bolt", "target": "."}}],
       "children": [{"name": "Head"}]},
      {"name": "Pair", "children": [{"template": "Bolt", "name": "Left"}, {"template": "Bolt", "position": [1, 0, 0]}]}]})"),
                                           "test"));
  // Loading creates the objects and components of a template without any lifecycle call.
  EXPECT_TRUE(events().empty());
  GameObject* bolt = engine_.templates().find("Bolt");
  ASSERT_NE(bolt, nullptr);
  EXPECT_TRUE(bolt->isTemplate());
  EXPECT_EQ(bolt->getComponent<Probe>()->target.get(), bolt);  // "." is the template's root
  build(R"({"objects": [{"template": "Pair", "name": "P"}]})");
  GameObject* left = scene().find("P/Left");
  ASSERT_NE(left, nullptr);
  // "." led to the template's root, and in the instance it leads to the instance's root, two
  // cloning levels down.
  EXPECT_EQ(left->getComponent<Probe>()->target.get(), left);
  // The second child gives no name of its own, so it keeps that of its template.
  EXPECT_NE(scene().find("P/Bolt"), nullptr);
  EXPECT_EQ(countEvents("awake bolt"), 2u);
  frames(1);
  // One update for each of the two instances; a running template would add a third.
  EXPECT_EQ(countEvents("update bolt"), 2u);
  // The search leaves out the template objects, although they carry the same default tag.
  EXPECT_EQ(scene().findObjectsWithTag("Untagged").size(), 5u);  // P, Left, Head, Bolt, Head
}

TEST_F(CoreTest, DataFileErrorsAreLoggedAndTheRestIsBuilt) {
  // Each fault sits next to something valid, to show that it costs only its own field, component
  // or entry.
  build(R"({"objects": [
    {"name": "Good", "components": [{"type": "Probe", "fields": {"label": 7, "hits": 3, "nope": 1, "target": "Missing"}}]},
    {"name": "Odd", "layer": "NoSuchLayer", "components": [{"type": "NoSuchType"}, {"fields": {}}]},
    {"template": "NoSuchTemplate"}, 5]})");
  GameObject* good = scene().find("Good");
  ASSERT_NE(good, nullptr);
  auto* p = good->getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  // Set although the fields around it are faulty.
  EXPECT_EQ(p->hits, 3);
  EXPECT_EQ(p->label, "");  // wrong type: kept its old value
  EXPECT_FALSE(p->target);
  ASSERT_NE(scene().find("Odd"), nullptr);
  for (const char* fragment : {"field \"label\"", "unknown field \"nope\"", "\"Missing\" not found", "NoSuchLayer",
                               "NoSuchType", "has no \"type\"", "NoSuchTemplate", "not a JSON object"})
    EXPECT_TRUE(log_.contains(fragment)) << fragment;
}

TEST_F(CoreTest, ReflectionFindsFieldsAndOperationsByName) {
  const TypeInfo* t = TypeRegistry::instance().find("Probe");
  ASSERT_NE(t, nullptr);
  // These flags match what Probe overrides: update and fixedUpdate, but not lateUpdate.
  EXPECT_TRUE(t->hasUpdate);
  EXPECT_TRUE(t->hasFixedUpdate);
  EXPECT_FALSE(t->hasLateUpdate);
  ASSERT_NE(t->findOp("HitBy"), nullptr);
  EXPECT_EQ(t->findOp("HitBy")->arg, ArgKind::Int);
  EXPECT_EQ(t->findOp("Hit")->arg, ArgKind::None);
  EXPECT_EQ(t->findOp("Missing"), nullptr);
  GameObject* o = scene().createObject("O");
  // Adds the component from its type description alone, as code that knows just a name would; the
  // cast below holds because that description is Probe's.
  Component* c = o->addComponent(*t);
  OpArg arg;
  ASSERT_TRUE(parseOpArg(ArgKind::Int, "4", arg));
  t->findOp("HitBy")->call(*c, arg);
  t->findOp("Hit")->call(*c, {});
  // 4 from HitBy and 1 from Hit.
  EXPECT_EQ(static_cast<Probe*>(c)->hits, 5);
  struct Case {
    ArgKind kind;
    const char* text;
    bool ok;
  };
  // Parsing is strict: Int refuses a fraction instead of cutting it off, Float refuses nan, Bool
  // does not take "yes", and an operation without an argument accepts only empty text. String
  // passes text outside ASCII.
  for (Case k : {Case{ArgKind::Int, "x", false}, Case{ArgKind::Int, "3.5", false}, Case{ArgKind::Float, "3.5", true},
                 Case{ArgKind::Float, "nan", false}, Case{ArgKind::Bool, "true", true}, Case{ArgKind::Bool, "yes", false},
                 Case{ArgKind::None, "", true}, Case{ArgKind::None, "1", false}, Case{ArgKind::String, "推进器", true}})
    EXPECT_EQ(parseOpArg(k.kind, k.text, arg), k.ok) << k.text;
}

}  // namespace bw::test
