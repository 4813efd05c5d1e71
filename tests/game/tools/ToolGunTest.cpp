// The tool gun on the range: boxes A and B side by side 5 m ahead, a ground
// slab on the layer "Object", and the caption panel of the HUD.
#include <cmath>
#include <functional>

#include "ToolsFixture.h"
#include "objects/RagdollPart.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"
#include "tools/ToolGun.h"
#include "tools/ToolTips.h"

namespace bw::test {
namespace {

// Adds the tool gun, its caption panel and two boxes to the bare range. A test picks a mode with
// SetMode(), turns the camera and calls GetObject() itself, so a shot happens at once and the test
// decides whether a frame runs before it looks at the result.
class ToolGunTest : public ToolsFixture {
 protected:
  void SetUp() override {
    Scene& s = scene();
    s.beginBatch();
    GameObject* hud = s.createObject("Tips");
    caption_panel_ = s.createObject("Panel", hud);
    GameObject* label = s.createObject("Caption", caption_panel_);
    caption_ = label->addComponent<Text>();
    tips_ = hud->addComponent<ToolTips>();
    tips_->panel.reset(caption_panel_);
    tips_->main_name.reset(caption_);
    hint_ = s.createObject("Hint", caption_panel_)->addComponent<Text>();
    tips_->hint.reset(hint_);

    // The gun is a child of the camera and is given no offset, so turning the camera in aimAt() is
    // enough to aim it.
    tool_object_ = s.createObject("ToolGun", camera_);
    shot_ = tool_object_->addComponent<AudioSource>();
    shot_->clip = "ToolGunShot";
    shot_->playOnAwake = false;
    tool_ = tool_object_->addComponent<ToolGun>();
    tool_->distance = 100;
    GameObject* model = s.createObject("Model", tool_object_);
    recoil_ = model->addComponent<Animator>();
    recoil_->controller = "ToolGun";
    tool_->animator.reset(recoil_);
    tool_->tool_tips.reset(tips_);
    tool_->back_manager.reset(back_manager_);
    s.endBatch();

    // The slab's top is at y = 0, so 1 m boxes centred at y = 0.5 stand on it. Their inner faces
    // are at x = -1 and x = 1, which leaves the line x = 0 open: tests that shoot at the ground or
    // at a box further off on that line fire between A and B.
    a_ = box("A", {-1.5f, 0.5f, 5});
    b_ = box("B", {1.5f, 0.5f, 5});
    frames(2);
  }
  // Turns the view so the gun looks at `target`.
  void aimAt(const Vec3& target) {
    // Both positions are in world space, as is the rotation set. The target must not be straight
    // above or below the camera, or the view direction would be parallel to the up vector.
    Vec3 from = camera_->transform().position();
    camera_->transform().setRotation(Quat::lookRotation(target - from, Vec3::up()));
  }
  // Aims at the object's origin, which for the boxes and members of the fixture is also the centre
  // of their collider. An object without a collider there cannot be hit this way.
  void fireAt(GameObject* target) {
    aimAt(target->transform().position());
    tool_->GetObject();
  }
  void fireAt(const Vec3& point) {
    aimAt(point);
    tool_->GetObject();
  }
  // Handles taken before the frame that destroys; a raw pointer would dangle.
  static bool gone(const Ref<GameObject>& obj) { return !obj; }

  GameObject* caption_panel_ = nullptr;
  Text* caption_ = nullptr;
  Text* hint_ = nullptr;
  ToolTips* tips_ = nullptr;
  GameObject* tool_object_ = nullptr;
  ToolGun* tool_ = nullptr;
  AudioSource* shot_ = nullptr;
  Animator* recoil_ = nullptr;
  GameObject* a_ = nullptr;
  GameObject* b_ = nullptr;
};

TEST_F(ToolGunTest, AShotAtNothingLogsGetObjectThenReturn) {
  camera_->transform().setRotation(Quat::euler(-60, 0, 0));  // up at the sky
  for (int m = 0; m <= 6; ++m) {
    SCOPED_TRACE(m);
    tool_->SetMode(m);
    // Cleared after SetMode(), so that the comparison below sees the shot's own entries and
    // nothing that choosing the mode may have logged.
    log_.clear();
    tool_->GetObject();
    EXPECT_EQ(log_.texts(), (std::vector<std::string>{"GetObject", "return"}));
  }
  EXPECT_FALSE(shot_->isPlaying()) << "a miss makes no sound";
  EXPECT_EQ(back_manager_->history().size(), 0u);
}

TEST_F(ToolGunTest, WeldingAnObjectWithItselfDoesNothing) {
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Weld));
  fireAt(a_);
  // The same box again is not a second part: A must keep its body, gain no parent and stay picked,
  // so that a shot at another object can still finish the weld.
  fireAt(a_);
  frames(1);
  EXPECT_EQ(tool_->currentWeld.get(), a_) << "the first pick stays";
  EXPECT_EQ(a_->transform().parent(), nullptr);
  EXPECT_NE(bodyOf(a_), nullptr);
  EXPECT_TRUE(back_manager_->history().empty());
}

TEST_F(ToolGunTest, WeldingAThenBMakesAAMemberOfB) {
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Weld));
  log_.clear();
  fireAt(a_);
  EXPECT_EQ(tool_->currentWeld.get(), a_);
  EXPECT_EQ(tool_->audio_source.get(), shot_);
  EXPECT_TRUE(shot_->isPlaying()) << "a pick plays the shot";
  EXPECT_TRUE(recoil_->GetBool("Fire")) << "and sets the recoil trigger";
  // The trigger is read above before any frame runs; the state it leads to shows only once the
  // animator has been updated.
  frames(2);
  EXPECT_EQ(recoil_->currentStateName(), "Fire");
  fireAt(b_);
  frames(1);
  EXPECT_EQ(a_->transform().parent(), b_);
  // A welded group has one body, on its root. A gives up its own and goes on as a child of B with
  // just its collider.
  EXPECT_EQ(bodyOf(a_), nullptr);
  EXPECT_NE(bodyOf(b_), nullptr);
  EXPECT_FALSE(tool_->currentWeld);
  // Two entries for each of the two shots. A miss would have put "return" in place of
  // "WeldObject".
  EXPECT_EQ(log_.texts(), (std::vector<std::string>{"GetObject", "WeldObject", "GetObject", "WeldObject"}));
  ASSERT_EQ(back_manager_->history().size(), 1u);
  EXPECT_EQ(back_manager_->history()[0].type, BackStorage::Object_Type::WeldObject);
  EXPECT_NEAR(Vec3::distance(a_->transform().position(), Vec3(-1.5f, 0.5f, 5)), 0, 0.05f)
      << "welded where it stood";
}

TEST_F(ToolGunTest, OnlyWeldObjectsCanBePickedForAWeld) {
  GameObject* loose = box("Loose", {0, 0.5f, 8}, "NotWeldObject");
  frames(1);
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Weld));
  log_.clear();
  fireAt(loose);
  EXPECT_FALSE(tool_->currentWeld);
  EXPECT_EQ(log_.count("WeldObject"), 0);
  EXPECT_EQ(log_.count("return"), 0) << "a buildable hit is no miss";
  EXPECT_FALSE(shot_->isPlaying()) << "no sound for a refused pick";
  EXPECT_FALSE(recoil_->GetBool("Fire"));
}

TEST_F(ToolGunTest, AWeldPickSurvivesSwitchingModes) {
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Weld));
  fireAt(a_);
  // Going through another mode must leave currentWeld alone, so the next shot in Weld mode counts
  // as the second pick and not as a new first one.
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Delete));
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Weld));
  fireAt(b_);
  frames(1);
  EXPECT_EQ(a_->transform().parent(), b_);
}

TEST_F(ToolGunTest, DeletingAMemberRemovesTheWholeGroup) {
  // The member sits on top of B with its centre at y = 1.5. A shot from the camera at y = 0.5 has
  // risen to 1.4 at the front face, z = 4.5, within the member's span of 1 to 2, so it strikes the
  // member and not B below it.
  GameObject* m = member("Member", b_, {0, 1, 0});
  GameObject* trim = scene().createObject("Trim", m);  // an untagged visual part of the member
  frames(1);
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Delete));
  // From here on the local handle hides the fixture's member() function, so members have to be
  // made above this line. The handle on A shows that the deletion stays within the group.
  Ref<GameObject> group(b_), member(m), part(trim), other(a_);
  fireAt(m);
  frames(1);
  EXPECT_TRUE(gone(group));
  EXPECT_TRUE(gone(member));
  EXPECT_TRUE(gone(part));
  EXPECT_FALSE(gone(other));
  EXPECT_TRUE(back_manager_->history().empty()) << "deletions are final";
}

TEST_F(ToolGunTest, AnAttachmentIsDeletedAloneAndIgnoredByEveryOtherMode) {
  GameObject* thruster = member("Thruster", b_, {0, 1, 0}, "Thruster");
  frames(1);
  for (ToolGun::Mode m : {ToolGun::Mode::Weld, ToolGun::Mode::Duplicate, ToolGun::Mode::Thruster}) {
    tool_->SetMode(static_cast<int>(m));
    log_.clear();
    fireAt(thruster);
    // "GetObject" alone means a hit that led to nothing: no "return" for a miss, no "WeldObject"
    // for a pick, and in Thruster mode no complaint about the template this range lacks, so
    // placing was not even tried.
    EXPECT_EQ(log_.texts(), std::vector<std::string>{"GetObject"});
  }
  EXPECT_FALSE(tool_->currentWeld);
  EXPECT_FALSE(tool_->currentDuplicate);
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Delete));
  Ref<GameObject> attachment(thruster), group(b_);
  fireAt(thruster);
  frames(1);
  EXPECT_TRUE(gone(attachment));
  // Unlike a welded member, which takes its whole group along, an attachment goes without the
  // object it is fitted on.
  EXPECT_FALSE(gone(group));
}

TEST_F(ToolGunTest, DuplicatingAGroupCopiesItsMembersOntoTheHitSurface) {
  GameObject* m = member("Member", b_, {0, 1, 0});
  frames(1);
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Duplicate));
  // Duplicating takes two shots: the first picks the source, the second gives the place for the
  // copy and releases the pick.
  fireAt(b_);
  EXPECT_EQ(tool_->currentDuplicate.get(), b_);
  Vec3 spot{0, 0, 10};
  fireAt(spot);
  EXPECT_FALSE(tool_->currentDuplicate);
  ASSERT_EQ(back_manager_->history().size(), 1u);
  // A created object is recorded under the step that undoes it, DeleteObject, with the new object
  // in obj_1. The reference points into the history's own list, so nothing may be recorded or
  // taken back while it is in use.
  const BackStorage& record = back_manager_->history()[0];
  EXPECT_EQ(record.type, BackStorage::Object_Type::DeleteObject);
  GameObject* clone = record.obj_1.get();
  ASSERT_NE(clone, nullptr);
  // The copy keeps the name "B", so only comparing pointers tells it from its source.
  EXPECT_NE(clone, b_);
  EXPECT_EQ(clone->name(), "B");
  EXPECT_EQ(clone->transform().parent(), nullptr);
  EXPECT_NE(bodyOf(clone), nullptr);
  ASSERT_EQ(clone->transform().childCount(), 1);
  GameObject* copy = clone->transform().child(0);
  EXPECT_NE(copy, m);
  EXPECT_EQ(copy->tag(), "WeldObject");
  EXPECT_EQ(bodyOf(copy), nullptr);
  // Landed with its origin half its collider's height above the hit point.
  float half = ToolGun::HeightObject(b_);
  // Only B's own 1 m collider counts, giving 0.5. With the member on top the group is 2 m high,
  // and half of that would leave the copy floating.
  EXPECT_NEAR(half, 0.5f, 1e-3f);
  Vec3 p = clone->transform().position();
  EXPECT_NEAR(p.x, spot.x, 0.05f);
  EXPECT_NEAR(p.z, spot.z, 0.05f);
  // The hit point lies on the slab's top at y = 0, so the origin belongs at 0 + 0.5 = 0.5 m.
  EXPECT_NEAR(p.y, half, 0.05f);
  EXPECT_EQ(b_->transform().childCount(), 1) << "the source keeps its members";
}

TEST_F(ToolGunTest, DuplicatingAnObjectWithoutABodyClonesNothing) {
  GameObject* shell = scene().createObject("Shell");
  // The shell has no collider for a shot to hit, so the pick is set by hand and Duplicate() is
  // called directly. The pick must be released even though no copy is made.
  tool_->currentDuplicate.reset(shell);
  tool_->Duplicate(shell, {0, 1, 10});
  EXPECT_FALSE(tool_->currentDuplicate);
  EXPECT_TRUE(back_manager_->history().empty());
}

TEST_F(ToolGunTest, DeletingARagdollPartRemovesItsRagdoll) {
  GameObject* doll = scene().createObject("Doll");
  doll->setTag("Ragdoll");
  doll->transform().setPosition({0, 0.5f, 7});
  GameObject* torso = box("Torso", {0, 0.5f, 7}, "RagdollPart");
  torso->transform().setParent(doll, true);
  // The torso has a body of its own, unlike a welded member, and names its ragdoll through this
  // reference. The shot strikes the torso, yet the doll above it has to go as well.
  torso->addComponent<RagdollPart>()->parent.reset(doll);
  frames(1);
  tool_->SetMode(static_cast<int>(ToolGun::Mode::Delete));
  Ref<GameObject> ragdoll(doll), part(torso);
  fireAt(torso);
  frames(1);
  EXPECT_TRUE(gone(ragdoll));
  EXPECT_TRUE(gone(part));
}

TEST_F(ToolGunTest, CaptionsFollowTheModeInTheChosenLanguage) {
  // Set before SetMode(), since the caption is looked up in the chosen language when the mode is
  // set.
  engine_.prefs().setString(settings::language.key, "zh");
  tool_->SetMode(4);
  EXPECT_EQ(tool_->mode, ToolGun::Mode::Thruster);
  EXPECT_EQ(caption_->text, "推进器");
  // The last two rows, 63 and -1, are numbers without a mode and expect an empty caption in both
  // languages.
  const struct {
    int mode;
    const char* chinese;
    const char* english;
  } captions[] = {{0, "无", "None"},        {1, "焊接", "Weld"},      {2, "删除", "Delete"},
                  {3, "复制", "Duplicate"}, {4, "推进器", "Thruster"}, {5, "悬浮球", "Hover ball"},
                  {6, "炸药", "Dynamite"},  {7, "绳索", "Rope"},       {8, "轴", "Axis"},
                  {9, "球窝", "Ball socket"}, {10, "滑轨", "Slider"},   {11, "绞盘", "Winch"},
                  {12, "弹簧", "Elastic"},  {63, "", ""},             {-1, "", ""}};
  for (const char* language : {"zh", "en"})
    for (const auto& c : captions) {
      engine_.prefs().setString(settings::language.key, language);
      tips_->SetMode(c.mode);
      // The std::string makes this a comparison of characters; two plain char pointers would be
      // compared by address.
      EXPECT_EQ(caption_->text, language == std::string("zh") ? c.chinese : c.english) << c.mode << language;
    }
  // A mode the gun does not have: logged, an empty caption, and shots do nothing.
  tool_->SetMode(63);
  EXPECT_EQ(caption_->text, "");
  EXPECT_TRUE(log_.contains("no tool mode 63"));
  log_.clear();
  fireAt(a_);
  frames(1);
  EXPECT_EQ(log_.texts(), std::vector<std::string>{"GetObject"});
  EXPECT_FALSE(shot_->isPlaying());
}

TEST_F(ToolGunTest, TheCaptionPanelShowsExactlyWhileTheGunIsEnabled) {
  EXPECT_TRUE(caption_panel_->activeSelf());
  tool_->setEnabled(false);
  EXPECT_FALSE(caption_panel_->activeSelf());
  tool_->setEnabled(true);
  EXPECT_TRUE(caption_panel_->activeSelf());
}

// This range has no template store: each placer says so and places and
// records nothing.
TEST_F(ToolGunTest, AttachmentModesWithoutTheirTemplatesLogAndPlaceNothing) {
  for (ToolGun::Mode m : {ToolGun::Mode::Thruster, ToolGun::Mode::HoverBall, ToolGun::Mode::Dynamite}) {
    tool_->SetMode(static_cast<int>(m));
    fireAt(a_);
  }
  // One frame after all three shots is enough, because the log keeps the complaint of each. The
  // child count below matters since a fitted attachment would hang under A.
  frames(1);
  EXPECT_TRUE(log_.contains("no template named \"Thruster\""));
  EXPECT_TRUE(log_.contains("no template named \"HoverBall\""));
  EXPECT_TRUE(log_.contains("no template named \"Dynamite\""));
  EXPECT_TRUE(back_manager_->history().empty());
  EXPECT_EQ(a_->transform().childCount(), 0);
}

TEST_F(ToolGunTest, TheSecondCaptionLineSaysWhatTheToolExpectsNext) {
  const Vec3 ground{0, 0, 8};
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* hint;
  };
  // These steps are one running sequence, not separate cases: each starts from the state the one
  // before left behind. The shot that welds, for instance, needs A still picked after the refused
  // shot at the ground, so they cannot be reordered or run singly.
  const Step steps[] = {
      {"no tool", [&] { tool_->SetMode(0); }, "No tool: choose one in the tool menu"},
      {"weld", [&] { tool_->SetMode(1); }, "Weld: shoot the first object"},
      {"first pick", [&] { fireAt(a_); }, "Weld: shoot the second object to join them"},
      {"a refused second pick", [&] { fireAt(ground); }, "Weld: shoot the second object to join them"},
      {"second pick welds", [&] { fireAt(b_); }, "Weld: shoot the first object"},
      {"delete", [&] { tool_->SetMode(2); }, "Delete: shoot an object to remove it"},
      {"duplicate", [&] { tool_->SetMode(3); }, "Duplicate: shoot the object to copy"},
      {"source picked", [&] { fireAt(b_); }, "Duplicate: shoot where the copy goes"},
      {"copy placed on the ground", [&] { fireAt(ground); }, "Duplicate: shoot the object to copy"},
      {"thruster", [&] { tool_->SetMode(4); }, "Thruster: shoot an object to fit one"},
      {"hover ball", [&] { tool_->SetMode(5); }, "Hover ball: shoot an object to fit one"},
      {"dynamite", [&] { tool_->SetMode(6); }, "Dynamite: shoot where the charge goes"},
      {"rope", [&] { tool_->SetMode(7); }, "Rope: shoot the first object"},
      {"rope's first end", [&] { fireAt(a_); }, "Rope: shoot the second object or the map"},
      {"rope tied to the ground", [&] { fireAt(ground); }, "Rope: shoot the first object"},
      {"no such mode", [&] { tool_->SetMode(63); }, ""},
  };
  for (const Step& step : steps) {
    step.act();
    frames(1);
    EXPECT_EQ(hint_->text, step.hint) << step.what;
  }
  // The last step chose 63, a number without a mode, so the first line is empty along with the
  // hint.
  EXPECT_EQ(caption_->text, "") << "the first line still names the mode";
}

TEST_F(ToolGunTest, APickThatGoesWithoutAShotTakesItsHintAlong) {
  tool_->SetMode(1);
  fireAt(a_);
  ASSERT_EQ(hint_->text, "Weld: shoot the second object to join them");
  // Neither a shot nor SetMode() tells the tool that its pick has gone, so the hint has to catch
  // up by itself within the frames that follow.
  scene().destroy(a_);  // taken back, say
  frames(2);
  EXPECT_EQ(hint_->text, "Weld: shoot the first object");
}

TEST_F(ToolGunTest, TheFirstWeldPickIsMarkedUntilTheWeldOrAModeChange) {
  // The boxes come without renderers, so there would be nothing to highlight. The trim on A shows
  // that a mark covers the children too.
  MeshRenderer* aBody = a_->addComponent<MeshRenderer>();
  MeshRenderer* aTrim = scene().createObject("Trim", a_)->addComponent<MeshRenderer>();
  MeshRenderer* bBody = b_->addComponent<MeshRenderer>();
  GameObject* plain = box("Plain", {0, 0.5f, 9}, "NotWeldObject");
  MeshRenderer* plainBody = plain->addComponent<MeshRenderer>();
  frames(1);
  // M the pick's mark, A the mark of what the tool would act on under the
  // crosshair, W both parts of a weld just made, - none.
  auto marks = [&] {
    // One character per renderer, in the fixed order A's body, A's trim, B's body, Plain's body:
    // "MMA-" is A picked, B aimed at and Plain unmarked. Any other colour becomes "?" and fails
    // the comparison.
    std::string out;
    for (MeshRenderer* r : {aBody, aTrim, bBody, plainBody})
      out += r->highlight == ToolGun::kWeldPickMark ? "M"
             : r->highlight == ToolGun::kAimMark    ? "A"
             : r->highlight == ToolGun::kWeldedMark ? "W"
             : r->highlight == Color::clear()       ? "-"
                                                    : "?";
    return out;
  };
  ASSERT_EQ(marks(), "----");

  tool_->SetMode(1);
  fireAt(plain);
  EXPECT_EQ(marks(), "----") << "a refused pick is not marked, nor is it aimed at as a weld part";
  fireAt(a_);
  EXPECT_EQ(marks(), "MM--") << "the pick with everything on it";
  // The view still rests on A during these frames, so the pick's mark has to win over the aim
  // mark.
  frames(3);
  EXPECT_EQ(marks(), "MM--");

  // No frame runs between the switch and the check, so SetMode() itself has to bring the marks up
  // to date; setEnabled() below is held to the same.
  tool_->SetMode(2);
  EXPECT_EQ(tool_->currentWeld.get(), a_) << "the pick is kept";
  EXPECT_EQ(marks(), "AA--") << "but shown only in Weld mode; A is what a shot would delete";
  tool_->SetMode(1);
  EXPECT_EQ(marks(), "MM--");

  tool_->setEnabled(false);  // the gravity gun in hand
  EXPECT_EQ(marks(), "----");
  tool_->setEnabled(true);
  EXPECT_EQ(marks(), "MM--");

  aimAt(b_->transform().position());
  // Turning the camera tells the gun nothing, so the aim mark moves to B only when a frame has
  // run.
  frames(1);
  EXPECT_EQ(marks(), "MMA-") << "the second part to be, under the crosshair";
  fireAt(b_);
  frames(1);
  EXPECT_EQ(a_->transform().parent(), b_) << "welded";
  EXPECT_EQ(marks(), "WWW-") << "both parts shown for a moment";
  // Sixty frames of 1/60 s make one second, by which time the weld mark has run out. The view is
  // still on B, so the aim mark takes over for the whole group.
  frames(60);
  EXPECT_EQ(marks(), "AAA-") << "then the one group under the crosshair";
}

TEST_F(ToolGunTest, ThrusterHoverBallAndDynamiteShotsMakeNoSoundAndNoRecoil) {
  const Vec3 ground{0, 0, 8};
  for (int m : {4, 5, 6}) {
    SCOPED_TRACE(m);
    tool_->SetMode(m);
    fireAt(a_);
    fireAt(ground);
    frames(1);
    EXPECT_FALSE(shot_->isPlaying());
    EXPECT_FALSE(recoil_->GetBool("Fire"));
  }
  // The same gun still sounds where it acts.
  tool_->SetMode(2);
  // A counter-check: the sound and the recoil do work on this gun, so the silence above belongs to
  // the three modes and not to a broken link.
  fireAt(b_);
  EXPECT_TRUE(shot_->isPlaying());
  EXPECT_TRUE(recoil_->GetBool("Fire"));
}

}  // namespace
}  // namespace bw::test
