#pragma once
// The UI's engine system: lays out the canvases, dispatches this frame's
// pointer events and shortcuts to the UI handlers, and hands the overlay to
// the renderer as a draw list.
//
// Dispatch, per pointer (the mouse is -1, each touch its own id): at the
// down, the topmost element under it that takes pointer input is hit; the
// nearest object upwards with a PointerDownHandler (else a
// PointerClickHandler) takes the down, the nearest with a DragHandler will
// take the drags. Moves beyond dragThreshold pixels begin a drag (a drag
// taken by another object than the pressed one, such as a scroll list,
// releases the pressed one without a click). At the up, the pressed object
// gets the up, and the click if the pointer is still over it. Several
// pointers each drive their own elements. While the cursor is locked the
// mouse pointer presses nothing: the desktop reaches the on-screen controls
// through their Shortcuts. The mouse also hovers (highlighted buttons) and
// scrolls lists with the wheel.
//
// Holds end with their control: when an element that took a pointer down or
// a shortcut's down is hidden or destroyed (a panel closed by the pause
// menu, a stick hidden while the player sits), or one of its handlers is
// disabled, those handlers get the up at the next dispatch, once, through
// their normal up (no click; a drag under way gets its end). The later real
// release of that pointer or key releases nothing more; pressing again
// starts a new hold. The up of a hold goes to the handlers that took its
// down, whether they are still shown or not.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/input/Input.h"
#include "engine/render/DrawLists.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace bw {

class Input;
class InputField;
class Canvas;
class Graphic;

class UiSystem : public EngineSystem {
 public:
  float dragThreshold = 10;  // pixels

  void dispatchUi(Scene& scene) override;
  // Lays out and appends the scene's overlay to `list`.
  void collectUi(Scene& scene, UiDrawList& list);
  void addDrawLists(Scene& scene, SceneDrawLists& lists) override { collectUi(scene, lists.ui); }
  // The centre of the element's rectangle in screen pixels; nullopt for an
  // object without a RectTransform or inactive in the hierarchy.
  std::optional<Vec2> screenPointOf(GameObject& obj) override;
  void onSceneUnloading(Scene& scene) override;

  // Sizes the canvases for the input's screen size and lays out every
  // rectangle (layout groups, fitters, scroll lists, slider parts). Once a
  // frame: before the overlay is drawn, or at the dispatch of a frame after
  // one that was not drawn; screenPointOf lays out when asked.
  void layout(Scene& scene);
  // The topmost element at a screen point that takes pointer input.
  GameObject* raycast(Scene& scene, Vec2 screen);

  InputField* focusedInputField() const;
  // The field being edited (InputField calls it); ends the edit of the previous one.
  void setFocused(InputField* field);
  // Whether the platform should collect text (an input field is focused).
  bool wantsTextInput() const { return focusedInputField() != nullptr; }

 private:
  struct Element {
    Graphic* graphic;
    bool clip;
    UiRect clipRect;
  };
  // The components that take the up of a hold: those on the pressed object
  // that handled the up when the hold began. A receiver that is let go early
  // (its control went away) leaves the list, so no one gets a second up.
  using Receivers = std::vector<Ref<Component>>;
  struct PointerState {
    Ref<GameObject> press;  // took the down
    bool holding = false;   // `press` holds the pointer until its up
    Receivers upReceivers;
    Ref<GameObject> drag;   // takes the drags
    bool draggable = false;  // `drag` was found at the down
    Receivers endDragReceivers;  // those that began the drag
    Ref<GameObject> hit;    // hit at the down
    Vec2 pressPosition, lastPosition;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
  };
  void buildElements(Scene& scene);
  GameObject* raycastElements(Vec2 screen) const;
  void handlePointer(Scene& scene, const PointerEvent& e);
  void handleMove(PointerState& s, int id, Vec2 position);
  void handleHover(Scene& scene, Input& input);
  void handleWheel(Scene& scene, Input& input);
  void handleShortcuts(Scene& scene, Input& input);

  // A key or mouse button held on a shortcut, and who takes its up.
  struct ShortcutHold {
    Ref<Component> shortcut;
    Ref<GameObject> target;  // took the down; null when nothing on the way up handles it
    bool targeted = false;
    Receivers upReceivers;
    bool clickable = true;  // false once a receiver was let go early
  };
  // Lets go of every hold whose control has gone since the last dispatch.
  void releaseLostHolds();
  // Returns whether nothing of the pointer's press and drag is left.
  bool releaseLostPointer(int id, PointerState& s);
  // Returns whether the hold ended.
  bool releaseLostShortcut(ShortcutHold& h);

  std::vector<Element> elements_;  // this dispatch's elements, bottom first; emptied after it
  Scene* drawnLayout_ = nullptr;   // laid out for the overlay since the last dispatch
  std::map<int, PointerState> pointers_;
  std::vector<ShortcutHold> shortcutHolds_;
  std::vector<Ref<GameObject>> hoverChain_;
  Ref<Component> focused_;
  bool wheelUsed_ = false;
  std::set<uint32_t> warnedNoRect_;  // objects logged for a graphic without a rectangle
};

}  // namespace bw
