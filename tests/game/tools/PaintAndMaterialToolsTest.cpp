// The paint and material modes of the tool gun on the range: what a shot
// colours or gives a surface, the panel's choice, one undo step each, and
// duplicates that keep both.
#include "ToolsFixture.h"
#include "contraptions/Parameter.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "objects/Surface.h"
#include "tools/ToolGun.h"

namespace bw::test {
namespace {

// The tests set a choice on the Parameter panel, put the tool gun in a mode, fire at a point and
// read back the colour, Surface and friction of what was hit. Paint belongs to the single part
// hit, while a material goes to the root of the group and its body. A shot uses the choice the
// panel has when it is fired, so the panel is set before each fireAt. Undo and redo run through
// the back manager that SetUp gives to the gun. The two constants are the mode numbers passed to
// SetMode.
constexpr int kPaint = 16, kMaterial = 17;

class PaintAndMaterialToolsTest : public ToolsFixture {
 protected:
  void SetUp() override {
    Scene& s = scene();
    s.beginBatch();
    panel_ = services_->addComponent<Parameter>();
    // The gun gets no direct reference to the panel here; the panel is published through the
    // script helper.
    helper_->parameter = panel_;
    GameObject* gunObject = s.createObject("ToolGun", camera_);
    AudioSource* shot = gunObject->addComponent<AudioSource>();
    shot->clip = "ToolGunShot";
    shot->playOnAwake = false;
    tool_ = gunObject->addComponent<ToolGun>();
    tool_->back_manager.reset(back_manager_);
    s.endBatch();
    root_ = painted(box("Root", {0, 0.5f, 5}));
    // The offset is relative to the root, so the part's centre is at y = 0.5 + 1 = 1.5. Shots
    // aimed at 1.5 hit the part and shots at 0.5 hit the root.
    part_ = painted(member("Part", root_, {0, 1, 0}));
    other_ = painted(box("Other", {3, 0.5f, 5}));
    frames(2);
  }
  // White is the unpainted state that the undo and duplicate tests compare with. Returning the
  // object lets the call wrap its creation.
  GameObject* painted(GameObject* obj) {
    obj->addComponent<MeshRenderer>()->color = Color::white();
    return obj;
  }
  // The gun is a child of the camera, so turning the camera aims it. The shot is fired at once,
  // without a frame in between.
  void fireAt(const Vec3& target) {
    const Vec3 from = camera_->transform().position();
    camera_->transform().setRotation(Quat::lookRotation(target - from, Vec3::up()));
    tool_->GetObject();
  }
  static Color colourOf(GameObject* obj) { return obj->getComponent<MeshRenderer>()->color; }
  // Exact comparison is intended: painting, undo and duplication must carry a colour over
  // unchanged, not merely close to it.
  static bool same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

  Parameter* panel_ = nullptr;
  ToolGun* tool_ = nullptr;
  GameObject *root_ = nullptr, *part_ = nullptr, *other_ = nullptr;
};

TEST_F(PaintAndMaterialToolsTest, APaintShotColoursThePartHitWithThePanelsColour) {
  const auto& palette = Surfaces::palette();
  struct Case {
    const char* what;
    int colour;
    Vec3 aim;
    GameObject** painted;
    GameObject** untouched;
  };
  const Case cases[] = {
      {"the root, not its member", 8, {0, 0.5f, 5}, &root_, &part_},
      {"a member, not its root", 1, {0, 1.5f, 5}, &part_, &root_},
      {"a loose block", 5, {3, 0.5f, 5}, &other_, &root_},
  };
  tool_->SetMode(kPaint);
  EXPECT_EQ(tool_->currentMode()->caption(), "Paint");
  EXPECT_EQ(tool_->nextStep(), "Paint: shoot a part to give it the panel's colour");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one range and run in order, so the untouched object need not be white: in
    // the second case the root already has colour 8 from the first.
    const Color before = colourOf(*c.untouched);
    panel_->SetPaintColour(c.colour);
    fireAt(c.aim);
    EXPECT_TRUE(same(colourOf(*c.painted), palette[c.colour].color));
    EXPECT_TRUE(same(colourOf(*c.untouched), before));
    // SetUp adds no Surface, so the shot has to create it and record the paint there as well as on
    // the renderer.
    ASSERT_NE((*c.painted)->getComponent<Surface>(), nullptr);
    EXPECT_TRUE(same((*c.painted)->getComponent<Surface>()->paint, palette[c.colour].color));
  }
  // A colour the palette lacks is refused and the choice stays.
  log_.clear();
  // Valid indices run from 0 to 11, so 12 is the first one refused. The 5 expected below is the
  // choice left by the last case.
  panel_->SetPaintColour(12);
  EXPECT_EQ(panel_->paintSettings.colour, 5);
  EXPECT_TRUE(log_.contains("paint colour 12 is not one of the palette's 12"));
}

TEST_F(PaintAndMaterialToolsTest, AMaterialShotOnAMemberGivesTheWholeGroupItsSurface) {
  tool_->SetMode(kMaterial);
  EXPECT_EQ(tool_->currentMode()->caption(), "Material");
  panel_->SetSurfaceMaterial(3);  // ice
  fireAt({0, 1.5f, 5});
  Surface* s = root_->getComponent<Surface>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->material, "Ice");
  // Friction is a property of the body, which the root holds for the group, so the member that was
  // hit gets no Surface of its own.
  EXPECT_EQ(part_->getComponent<Surface>(), nullptr);
  EXPECT_EQ(bodyOf(root_)->friction(), Surfaces::material("Ice")->friction);
  EXPECT_EQ(bodyOf(other_)->friction(), RigidbodySettings{}.friction);
}

TEST_F(PaintAndMaterialToolsTest, EachPaintAndMaterialShotIsOneUndoStepAndRedoesAsOne) {
  const auto& palette = Surfaces::palette();
  const RigidbodySettings plain;
  tool_->SetMode(kPaint);
  panel_->SetPaintColour(3);
  fireAt({0, 0.5f, 5});
  panel_->SetPaintColour(6);
  fireAt({0, 0.5f, 5});
  tool_->SetMode(kMaterial);
  panel_->SetSurfaceMaterial(4);  // bouncy
  fireAt({0, 0.5f, 5});
  ASSERT_EQ(back_manager_->history().size(), 3u);
  // New steps go to the end of the history, so index 0 is the first paint shot.
  EXPECT_EQ(back_manager_->history()[0].type, BackStorage::Object_Type::SurfaceObject);

  // The steps come back one at a time, newest first.
  struct Step {
    const char* what;
    Color colour;
    float friction, restitution;
  };
  const SurfaceKind& bouncy = *Surfaces::material("Bouncy");
  // Each row is the full state after one Back. The first undo removes only the bouncy material and
  // leaves colour 6, the next returns to colour 3, the last to white.
  const Step undone[] = {
      {"material taken back", palette[6].color, plain.friction, plain.restitution},
      {"second paint taken back", palette[3].color, plain.friction, plain.restitution},
      {"first paint taken back", Color::white(), plain.friction, plain.restitution},
  };
  for (const Step& s : undone) {
    SCOPED_TRACE(s.what);
    // The state is checked with no frame in between, so an undo must take effect within the call.
    back_manager_->Back();
    EXPECT_TRUE(same(colourOf(root_), s.colour));
    EXPECT_EQ(bodyOf(root_)->friction(), s.friction);
    EXPECT_EQ(bodyOf(root_)->restitution(), s.restitution);
  }
  EXPECT_TRUE(same(colourOf(part_), Color::white()));
  const Step redone[] = {
      {"first paint again", palette[3].color, plain.friction, plain.restitution},
      {"second paint again", palette[6].color, plain.friction, plain.restitution},
      {"material again", palette[6].color, bouncy.friction, bouncy.restitution},
  };
  for (const Step& s : redone) {
    SCOPED_TRACE(s.what);
    back_manager_->Redo();
    EXPECT_TRUE(same(colourOf(root_), s.colour));
    EXPECT_EQ(bodyOf(root_)->friction(), s.friction);
    EXPECT_EQ(bodyOf(root_)->restitution(), s.restitution);
  }
  // Redo moves the steps back into the history: three again, with none doubled and none left to
  // redo.
  EXPECT_EQ(back_manager_->history().size(), 3u);
  EXPECT_TRUE(back_manager_->redoHistory().empty());
  // Frames later the material still holds (nothing puts the plain surface back).
  frames(3);
  EXPECT_EQ(bodyOf(root_)->restitution(), bouncy.restitution);
}

TEST_F(PaintAndMaterialToolsTest, ADuplicateKeepsPaintAndMaterial) {
  const auto& palette = Surfaces::palette();
  tool_->SetMode(kPaint);
  panel_->SetPaintColour(9);
  fireAt({0, 1.5f, 5});  // the member
  tool_->SetMode(kMaterial);
  panel_->SetSurfaceMaterial(2);  // rubber
  fireAt({0, 0.5f, 5});
  // Duplicating takes two shots: the first picks the group, the second places the copy at the
  // point aimed at.
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Duplicate));
  fireAt({0, 0.5f, 5});
  fireAt({-4, 0, 8});
  // The copy is reached through the newest undo step, which holds it as obj_1.
  GameObject* copy = back_manager_->history().back().obj_1.get();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, root_);
  frames(2);
  ASSERT_EQ(copy->transform().childCount(), 1);
  GameObject* copiedPart = copy->transform().child(0);
  EXPECT_TRUE(same(colourOf(copiedPart), palette[9].color));
  // Only the member was painted, so the copied root must stay white; a copy that spread the paint
  // over the group would fail here.
  EXPECT_TRUE(same(colourOf(copy), Color::white()));
  ASSERT_NE(copy->getComponent<Surface>(), nullptr);
  EXPECT_EQ(copy->getComponent<Surface>()->material, "Rubber");
  EXPECT_EQ(bodyOf(copy)->friction(), Surfaces::material("Rubber")->friction);
  EXPECT_EQ(bodyOf(copy)->restitution(), Surfaces::material("Rubber")->restitution);
}

}  // namespace
}  // namespace bw::test
