/*
 * Lays out a scene's canvases, turns pointer, wheel and shortcut input into handler calls, and
 * fills the overlay's draw list. collectUi lays out, draws and remembers the scene; the next
 * dispatchUi hit-tests against that same layout and runs its own only when the scene was not
 * drawn. Drawing and hit-testing both go through walkLayers, so what is painted last is hit first.
 * Presses, drags and shortcut holds last across frames, and releaseLostHolds ends those whose
 * objects have gone before new input is handled. The element list holds bare pointers and is
 * emptied at the end of each dispatch.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <functional>
#include <set>

#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Shortcut.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiWorld.h"

namespace bw {

namespace {

Input* engineInput() {
  const EngineContext* e = EngineContext::current();
  return e ? e->input : nullptr;
}

// An EventTrigger counts as a handler only for the kinds it listens to. One that does not listen
// to a kind is passed over, and findHandler goes on to the parents.
bool accepts(Component* c, UiEventKind kind) {
  if (auto* t = dynamic_cast<EventTrigger*>(c)) return t->listens(kind);
  return true;
}

// The active handlers of `H` on one object, in component order.
template <class H>
std::vector<H*> handlersOn(GameObject& o, UiEventKind kind) {
  // The list is complete before the caller runs a handler, so a handler that adds or removes
  // components does not disturb this loop.
  std::vector<H*> out;
  for (const auto& c : o.components()) {
    if (!c || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
    if (H* h = dynamic_cast<H*>(c.get()); h && accepts(c.get(), kind)) out.push_back(h);
  }
  return out;
}

// The nearest object, from `start` upwards, with an active handler of `H`.
template <class H>
GameObject* findHandler(GameObject* start, UiEventKind kind = UiEventKind::PointerDown) {
  for (GameObject* o = start; o; o = o->transform().parent())
    if (!handlersOn<H>(*o, kind).empty()) return o;
  return nullptr;
}

// Calls `fn` on the object's own handlers and does not climb to parents; callers pick the object
// with findHandler first. A hidden object gets nothing, which is why ups and drag ends go through
// receiversOn and deliver instead.
template <class H, class Fn>
void execute(GameObject* o, UiEventKind kind, Fn fn) {
  if (!o || !o->activeInHierarchy()) return;
  for (H* h : handlersOn<H>(*o, kind)) fn(*h);
}

// The active handlers of `H` on one object, kept to hand them the end of
// what they began (an up, the end of a drag) even if they are hidden by then.
template <class H>
std::vector<Ref<Component>> receiversOn(GameObject* o, UiEventKind kind) {
  std::vector<Ref<Component>> out;
  if (!o || !o->activeInHierarchy()) return out;
  // H need not derive from Component, so the cast goes across through the object's real type. A
  // Ref is kept because the component may be destroyed before the end event comes; deliver then
  // skips it.
  for (H* h : handlersOn<H>(*o, kind)) out.emplace_back(dynamic_cast<Component*>(h));
  return out;
}

// Hands the event to each receiver still alive, active or not, once: the
// list is emptied first, so a handler that starts a new hold keeps it.
template <class H, class Fn>
void deliver(std::vector<Ref<Component>>& receivers, Fn fn) {
  std::vector<Ref<Component>> list = std::move(receivers);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  receivers.clear();
  for (const Ref<Component>& r : list)
    if (Component* c = r.get())
      if (H* h = dynamic_cast<H*>(c)) fn(*h);
}

// Moves the receivers that have gone away (all of them when `all`) out of
// `receivers`; destroyed ones are dropped.
std::vector<Ref<Component>> takeLost(std::vector<Ref<Component>>& receivers, bool all) {
  std::vector<Ref<Component>> lost;
  std::vector<Ref<Component>> kept;
  for (const Ref<Component>& r : receivers) {
    Component* c = r.get();
    if (!c) continue;
    // With `all` even components that are still active are taken, because the whole hold has
    // ended. Without it the hold goes on for those in `kept`.
    if (all || !c->isActiveAndEnabled())
      lost.push_back(r);
    else
      kept.push_back(r);
  }
  receivers = std::move(kept);
  return lost;
}

bool gone(GameObject* o) { return !o || o->isDestroying() || !o->activeInHierarchy(); }

// `rect` has a meaning only while `on` is set; a default Clip limits nothing.
struct Clip {
  bool on = false;
  UiRect rect;
};

// The enabled canvases of the scene in hierarchy order, each the first
// canvas on its object (a second one on the same object does nothing).
std::vector<Canvas*> enabledCanvases(Scene& scene) {
  std::vector<Canvas*> out;
  UiWorld* world = scene.findExtension<UiWorld>();
  if (!world) return out;
  for (Canvas* c : world->canvases()) {
    GameObject& o = c->gameObject();
    if (o.activeInHierarchy() && o.getComponent<Canvas>() == c) out.push_back(c);
  }
  return out;
}

// Draw layers: root canvases and canvases that override the sorting, by
// sort order, then hierarchy order.
std::vector<Canvas*> drawLayers(Scene& scene) {
  std::vector<Canvas*> layers;
  for (Canvas* c : enabledCanvases(scene))
    if (c->drawsSeparately()) layers.push_back(c);
  // The sort must be stable: equal orders keep the hierarchy order. Canvases A, B, C with orders
  // 1, 0, 1 are drawn B, A, C, so C ends up on top.
  std::stable_sort(layers.begin(), layers.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return layers;
}

using Visit = std::function<void(GameObject&, const Clip&)>;

// Walks depth first: `before` runs on the way down, so parents are painted under their children,
// and `after` runs once the whole subtree is done. A separately drawn canvas met below the layer's
// root is left out, since drawLayers lists it itself and it would otherwise be visited twice.
void walk(GameObject& o, bool layerRoot, const Clip& clip, const Visit& before, const Visit& after) {
  if (!o.activeInHierarchy() || o.isDestroying()) return;
  if (!layerRoot)
    if (Canvas* c = o.getComponent<Canvas>(); c && c->isActiveAndEnabled() && c->drawsSeparately()) return;
  before(o, clip);
  Clip inner = clip;
  const RectMask* rm = o.getComponent<RectMask>();
  const Mask* m = o.getComponent<Mask>();
  if (const RectTransform* rt = o.getComponent<RectTransform>();
      rt && ((rm && rm->isActiveAndEnabled()) || (m && m->isActiveAndEnabled()))) {
    UiRect r = rt->screenRect();
    if (rm && rm->isActiveAndEnabled()) {
      // Padding widens the clip on all sides: with padding 10, a rectangle from 100 to 300 clips
      // at 90 and 310. A negative padding narrows it.
      r.min -= Vec2{rm->padding, rm->padding};
      r.max += Vec2{rm->padding, rm->padding};
    }
    // Nested masks narrow each other: 0..100 within 50..200 leaves 50..100. Only the children get
    // `inner`; the masking object's own graphics keep the clip from above.
    inner.rect = clip.on ? clip.rect.intersect(r) : r;
    inner.on = true;
  }
  // A handler may re-parent while we walk: iterate a copy.
  const std::vector<GameObject*> children = o.transform().children();
  for (GameObject* child : children) walk(*child, false, inner, before, after);
  // `after` may be empty, as buildElements passes none; `before` must be callable. It gets the
  // object's own clip, not the one its mask sets for the children.
  if (after) after(o, clip);
}

void walkLayers(Scene& scene, const Visit& before, const Visit& after) {
  // Each layer starts with no clip, so a canvas with its own sorting is not cut by masks above it
  // in the hierarchy.
  for (Canvas* c : drawLayers(scene)) walk(c->gameObject(), true, {}, before, after);
}

// Lays out one canvas tree: fitters children first, then rectangles and
// layouts parents first.
void fitTree(GameObject& o) {
  if (!o.activeInHierarchy()) return;
  for (GameObject* child : o.transform().children()) fitTree(*child);
  if (ContentSizeFitter* f = o.getComponent<ContentSizeFitter>(); f && f->isActiveAndEnabled()) f->fit();
}

void arrangeTree(GameObject& o, bool canvasRoot, std::set<uint32_t>& warned) {
  if (!o.activeInHierarchy()) return;
  if (RectTransform* rt = o.getComponent<RectTransform>()) {
    // The root is left out because layout has just fitted it to the screen with fitScreen.
    if (!canvasRoot) rt->applyToTransform();
  } else if (o.getComponent<Graphic>() && warned.insert(o.id()).second) {
    Log::warning("UI: " + o.path() + " has a graphic but no RectTransform; it is not drawn");
  }
  for (const auto& c : o.components()) {
    if (!c || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
    // The group arranges before the recursion below, so each child's applyToTransform comes after
    // its parent group has run.
    if (auto* g = dynamic_cast<LayoutGroup*>(c.get())) g->arrange();
    else if (auto* s = dynamic_cast<Slider*>(c.get())) s->updateVisuals();
    // A separate `if`, not part of the chain above: a Slider is also a Selectable and needs both
    // its visuals and its tint updated.
    if (auto* sel = dynamic_cast<Selectable*>(c.get())) sel->updateTint();
  }
  for (GameObject* child : o.transform().children()) arrangeTree(*child, false, warned);
  // Clamping waits until the whole subtree is arranged, so it works on this pass's content and not
  // on the last one's.
  for (ScrollRect* s : o.getComponents<ScrollRect>())
    if (s->isActiveAndEnabled() && s->clamped) s->clampContent();
}

}  // namespace

void UiSystem::layout(Scene& scene) {
  Input* in = engineInput();
  // Without an engine input there is no screen size to ask for, and a fixed one stands in so that
  // layout still works.
  const Vec2 screen = in ? in->screenSize() : Vec2{1280, 720};
  std::vector<Canvas*> roots;
  // Only root canvases start a pass. Nested ones are reached by the recursion in fitTree and
  // arrangeTree, which does not stop at them.
  for (Canvas* c : enabledCanvases(scene))
    if (c->isRootCanvas()) roots.push_back(c);
  for (Canvas* c : roots) {
    GameObject& o = c->gameObject();
    if (!o.getComponent<RectTransform>()) o.addComponent<RectTransform>();
    c->fitScreen(screen);
    fitTree(o);
    arrangeTree(o, true, warnedNoRect_);
  }
}

void UiSystem::buildElements(Scene& scene) {
  elements_.clear();
  walkLayers(
      scene,
      [&](GameObject& o, const Clip& clip) {
        // Elements are listed in paint order. `drawn` is not tested here, so a graphic that
        // collectUi leaves unpainted can still take the pointer.
        for (Graphic* g : o.getComponents<Graphic>())
          if (g->isActiveAndEnabled()) elements_.push_back({g, clip.on, clip.rect});
      },
      nullptr);
}

GameObject* UiSystem::raycastElements(Vec2 screen) const {
  // Goes from the last painted element back, so the topmost hit wins and blocks what lies below.
  // The test before the decrement keeps the unsigned index from wrapping at zero.
  for (size_t i = elements_.size(); i-- > 0;) {
    const Element& e = elements_[i];
    Graphic* g = e.graphic;
    // Checked again although buildElements did so, because a handler earlier in the same dispatch
    // may have disabled the graphic since.
    if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
    if (e.clip && !e.clipRect.contains(screen)) continue;
    if (g->hits(screen)) return &g->gameObject();
  }
  return nullptr;
}

GameObject* UiSystem::raycast(Scene& scene, Vec2 screen) {
  // Asked from a handler, the dispatch under way keeps its own elements.
  std::vector<Element> dispatching = std::move(elements_);
  // Builds a fresh list, so what handlers have shown or hidden since counts. No layout is run
  // here.
  buildElements(scene);
  GameObject* hit = raycastElements(screen);
  elements_ = std::move(dispatching);
  return hit;
}

// setFocused takes an InputField, so the pointer kept there can be cast back without a check.
InputField* UiSystem::focusedInputField() const { return static_cast<InputField*>(focused_.get()); }

void UiSystem::setFocused(InputField* field) {
  InputField* old = focusedInputField();
  // The new field is stored before the old one is told to stop, so code run by
  // deactivateInputField already sees the new focus. Focusing the same field again does not end
  // its edit.
  focused_.reset(field);
  if (old && old != field) old->deactivateInputField();
}

void UiSystem::dispatchUi(Scene& scene) {
  Input* in = engineInput();
  if (!in) return;
  // The layout the last frame was drawn with is what the pointer aimed at;
  // a frame that was not drawn is laid out here.
  if (drawnLayout_ != &scene) layout(scene);
  // One drawn layout serves one dispatch. A second dispatch with no collectUi between them lays
  // out again.
  drawnLayout_ = nullptr;
  buildElements(scene);
  // Must follow buildElements, as the released pointers are hit-tested against it, and precede the
  // new events, so that a control hidden since the last frame gets its up before anything else
  // happens.
  releaseLostHolds();

  if (InputField* f = focusedInputField()) {
    if (f->isActiveAndEnabled() && f->isFocused())
      f->processInput(*in);
    else
      focused_.reset();
  }

  // A copy, so the loop does not depend on the input's own list while handlers run.
  const std::vector<PointerEvent> events = in->pointerEvents();
  for (const PointerEvent& e : events) {
    // A locked cursor has no place on the screen; shortcuts serve instead.
    if (e.id == -1 && in->cursorLocked()) continue;
    handlePointer(scene, e);
  }
  handleHover(scene, *in);
  // The wheel goes before the shortcuts, because handleShortcuts reads wheelUsed_ to leave alone a
  // wheel turn that a scroll element took.
  handleWheel(scene, *in);
  handleShortcuts(scene, *in);
  // Asked last, so that focus gained or lost by this frame's handlers already counts.
  in->setTextInputWanted(wantsTextInput());
  elements_.clear();  // no element is kept past the frame
}

void UiSystem::handleMove(PointerState& s, int id, Vec2 position) {
  // The delta runs from the last reported position, and a pointer that stays put sends no drag.
  // The position is stored even with nothing to drag, since a forced release uses it.
  const Vec2 delta = position - s.lastPosition;
  if (delta.x == 0 && delta.y == 0) return;
  s.lastPosition = position;
  GameObject* drag = s.drag.get();
  if (!drag) return;
  PointerEventData d;
  d.pointerId = id;
  d.position = position;
  d.delta = delta;
  d.pressPosition = s.pressPosition;
  d.pointerPress = s.press;
  d.hit.reset(raycastElements(position));
  // The distance is measured from the press point, not added up along the way. With a threshold of
  // 10 and a press at (100, 100), a move to (106, 108) is exactly 10 away and starts the drag,
  // while (105, 108) is about 9.4 and does not. The same move then also sends the first onDrag.
  if (!s.dragging && (!s.useDragThreshold || Vec2::distance(position, s.pressPosition) >= dragThreshold)) {
    s.dragging = true;
    d.dragging = true;
    execute<BeginDragHandler>(drag, UiEventKind::BeginDrag, [&](BeginDragHandler& h) { h.onBeginDrag(d); });
    // The drag belongs to another element (a scroll list): the pressed one lets go.
    s.endDragReceivers = receiversOn<EndDragHandler>(drag, UiEventKind::EndDrag);
    // When the pressed object is itself the one dragged, it keeps its hold and gets the up on
    // release. Otherwise it gets the up now and loses its click, so scrolling a list by one of its
    // buttons does not click the button.
    if (GameObject* press = s.press.get(); s.holding && press != drag) {
      deliver<PointerUpHandler>(s.upReceivers, [&](PointerUpHandler& h) { h.onPointerUp(d); });
      s.holding = false;
      s.eligibleForClick = false;
      s.press.reset();
      d.pointerPress.reset();
    }
  }
  if (s.dragging) {
    d.dragging = true;
    execute<DragHandler>(drag, UiEventKind::Drag, [&](DragHandler& h) { h.onDrag(d); });
  }
}

void UiSystem::handlePointer(Scene& scene, const PointerEvent& e) {
  (void)scene;
  auto it = pointers_.find(e.id);
  switch (e.phase) {
    case PointerPhase::Down: {
      if (it != pointers_.end()) {
        // A down without the up of the previous press: release that first.
        handlePointer(scene, {e.id, PointerPhase::Up, it->second.lastPosition});
      }
      PointerState s;
      s.pressPosition = s.lastPosition = e.position;
      GameObject* hit = raycastElements(e.position);
      s.hit.reset(hit);
      PointerEventData d;
      d.pointerId = e.id;
      d.position = d.pressPosition = e.position;
      d.hit.reset(hit);
      GameObject* press = findHandler<PointerDownHandler>(hit, UiEventKind::PointerDown);
      // A down handler takes precedence and a click handler is the fallback. The click on release
      // needs the same object, so a child with only a down handler keeps its parent's click from
      // firing.
      GameObject* target = press ? press : findHandler<PointerClickHandler>(hit, UiEventKind::PointerClick);
      // Pressing anywhere but the field being edited ends the edit.
      if (InputField* f = focusedInputField(); f && target != &f->gameObject()) f->deactivateInputField();
      d.pointerPress.reset(target);
      s.press.reset(target);
      s.holding = target != nullptr;
      // Gathered before onPointerDown runs: that handler may hide the target, and receiversOn
      // returns nothing for a hidden object.
      s.upReceivers = receiversOn<PointerUpHandler>(target, UiEventKind::PointerUp);
      s.eligibleForClick = target != nullptr;
      if (press)
        execute<PointerDownHandler>(press, UiEventKind::PointerDown, [&](PointerDownHandler& h) { h.onPointerDown(d); });
      // The drag target is looked up from the hit on its own and may differ from the pressed
      // object, as with a button inside a scroll list.
      if (GameObject* drag = findHandler<DragHandler>(hit, UiEventKind::Drag)) {
        s.drag.reset(drag);
        s.draggable = true;
        d.useDragThreshold = true;
        execute<InitializePotentialDragHandler>(drag, UiEventKind::Drag, [&](InitializePotentialDragHandler& h) {
          h.onInitializePotentialDrag(d);
        });
        // A handler may clear the flag in onInitializePotentialDrag; the drag then starts with the
        // first move, however small.
        s.useDragThreshold = d.useDragThreshold;
      }
      // Stored by id and not through `it`, which is stale if the forced up above has erased the
      // old entry.
      pointers_[e.id] = s;
      break;
    }
    case PointerPhase::Move:
      if (it != pointers_.end()) handleMove(it->second, e.id, e.position);
      break;
    case PointerPhase::Up: {
      if (it == pointers_.end()) break;
      // An up away from the last position counts as a move first, so a drag reaches its final
      // place before it ends.
      handleMove(it->second, e.id, e.position);
      // The state is copied and its entry erased before the handlers below run, so they find this
      // pointer already released.
      PointerState s = it->second;
      pointers_.erase(it);
      GameObject* hit = raycastElements(e.position);
      PointerEventData d;
      d.pointerId = e.id;
      d.position = e.position;
      d.pressPosition = s.pressPosition;
      d.dragging = s.dragging;
      d.pointerPress = s.press;
      d.hit.reset(hit);
      GameObject* press = s.press.get();
      // Those that took the down get the up, even if a handler earlier in
      // this dispatch hid them; the click needs the element still shown.
      if (s.holding) deliver<PointerUpHandler>(s.upReceivers, [&](PointerUpHandler& h) { h.onPointerUp(d); });
      // A click needs the release to lead to the same object as the press. The hit may be another
      // child, as long as its nearest click handler is the pressed object.
      if (press && s.eligibleForClick &&
          findHandler<PointerClickHandler>(hit, UiEventKind::PointerClick) == press)
        execute<PointerClickHandler>(press, UiEventKind::PointerClick,
                                     [&](PointerClickHandler& h) { h.onPointerClick(d); });
      if (s.dragging) deliver<EndDragHandler>(s.endDragReceivers, [&](EndDragHandler& h) { h.onEndDrag(d); });
      break;
    }
  }
}

void UiSystem::handleHover(Scene&, Input& input) {
  // Holds the object under the mouse and all its parents. Going from an icon to a label inside one
  // button, only the icon gets an exit and the label an enter; the button stays in both chains.
  // With no mouse or a locked cursor the chain is empty and everything is left.
  std::vector<GameObject*> chain;
  if (input.mouseAsPointer() && !input.cursorLocked())
    for (GameObject* o = raycastElements(input.mousePosition()); o; o = o->transform().parent()) chain.push_back(o);
  PointerEventData d;
  d.pointerId = -1;
  d.position = input.mousePosition();
  d.hit.reset(chain.empty() ? nullptr : chain.front());
  auto contains = [](const auto& list, GameObject* o) {
    for (const auto& x : list)
      if (x == o) return true;
    return false;
  };
  for (const Ref<GameObject>& old : hoverChain_)
    if (GameObject* o = old.get(); o && !contains(chain, o))
      execute<PointerExitHandler>(o, UiEventKind::PointerUp, [&](PointerExitHandler& h) { h.onPointerExit(d); });
  // Rebuilt from the Refs after the exits have run, since those handlers may have destroyed
  // objects of the old chain.
  std::vector<GameObject*> before;
  for (const Ref<GameObject>& old : hoverChain_)
    if (GameObject* o = old.get()) before.push_back(o);
  for (GameObject* o : chain)
    if (!contains(before, o))
      execute<PointerEnterHandler>(o, UiEventKind::PointerDown, [&](PointerEnterHandler& h) { h.onPointerEnter(d); });
  hoverChain_.clear();
  for (GameObject* o : chain) hoverChain_.emplace_back(o);
}

void UiSystem::handleWheel(Scene&, Input& input) {
  // Cleared before the early returns, so that a turn used in an earlier frame does not block wheel
  // shortcuts in this one.
  wheelUsed_ = false;
  const float wheel = input.wheelDelta();
  if (wheel == 0 || !input.mouseAsPointer() || input.cursorLocked()) return;
  GameObject* over = raycastElements(input.mousePosition());
  GameObject* target = findHandler<ScrollHandler>(over);
  if (!target) return;
  PointerEventData d;
  d.pointerId = -1;
  d.position = input.mousePosition();
  d.scrollDelta = {0, wheel};
  d.hit.reset(over);
  execute<ScrollHandler>(target, UiEventKind::Drag, [&](ScrollHandler& h) { h.onScroll(d); });
  wheelUsed_ = true;
}

void UiSystem::handleShortcuts(Scene& scene, Input& input) {
  // Both flags are taken once for the whole pass; a shortcut that focuses a field does not silence
  // the key shortcuts after it in the same frame.
  const bool typing = focusedInputField() != nullptr;
  const bool mouseOverUi = input.mouseAsPointer() && !input.cursorLocked() &&
                           raycastElements(input.mousePosition()) != nullptr;
  UiWorld* world = scene.findExtension<UiWorld>();
  if (!world) return;
  // A copy: handlers may enable or disable shortcuts on the way.
  const std::vector<Shortcut*> shortcuts = world->shortcuts();
  for (Shortcut* sc : shortcuts) {
    if (!sc->isActiveAndEnabled() || !sc->gameObject().activeInHierarchy()) continue;
    GameObject& obj = sc->gameObject();
    const Shortcut::Kind kind = sc->kind();
    if (kind == Shortcut::Kind::None) continue;
    PointerEventData d;
    d.pointerId = kShortcutPointer;
    d.fromShortcut = true;
    // A shortcut has no pointer, so handlers are given the centre of its object as the position.
    if (const RectTransform* rt = obj.getComponent<RectTransform>()) d.position = rt->screenRect().center();
    d.pressPosition = d.position;
    d.hit.reset(&obj);
    GameObject* press = findHandler<PointerDownHandler>(&obj, UiEventKind::PointerDown);
    GameObject* target = press ? press : findHandler<PointerClickHandler>(&obj, UiEventKind::PointerClick);
    d.pointerPress.reset(target);
    auto down = [&] {
      sc->setHeld(true);
      // The hold is recorded before onPointerDown runs, while the target's up handlers can still
      // be found even if that call hides it.
      shortcutHolds_.push_back({Ref<Component>(sc), Ref<GameObject>(target), target != nullptr,
                                receiversOn<PointerUpHandler>(target, UiEventKind::PointerUp)});
      if (press)
        execute<PointerDownHandler>(press, UiEventKind::PointerDown, [&](PointerDownHandler& h) { h.onPointerDown(d); });
    };
    auto up = [&] {
      sc->setHeld(false);
      auto hold = std::find_if(shortcutHolds_.begin(), shortcutHolds_.end(),
                               [&](const ShortcutHold& h) { return h.shortcut.get() == sc; });
      if (hold == shortcutHolds_.end()) return;
      // Taken out and erased before the handlers run, because they may change shortcutHolds_ and
      // make `hold` invalid.
      Receivers receivers = std::move(hold->upReceivers);
      const bool clickable = hold->clickable;
      shortcutHolds_.erase(hold);
      deliver<PointerUpHandler>(receivers, [&](PointerUpHandler& h) { h.onPointerUp(d); });
      // `clickable` is false once releaseLostShortcut has let some of the up handlers go early;
      // the rest then get their up without a click.
      if (!target || !clickable) return;
      if (findHandler<PointerClickHandler>(&obj, UiEventKind::PointerClick) == target)
        execute<PointerClickHandler>(target, UiEventKind::PointerClick,
                                     [&](PointerClickHandler& h) { h.onPointerClick(d); });
    };
    if (kind == Shortcut::Kind::WheelUp || kind == Shortcut::Kind::WheelDown) {
      if (wheelUsed_) continue;
      // Each notch is a full press and release, so three notches give three clicks.
      for (int n = sc->wheelNotches(input); n > 0; --n) {
        down();
        up();
      }
      continue;
    }
    // Typing and the mouse over the UI stop only new presses. A shortcut already held still gets
    // its release below, which also ends a tap that begins and ends within one frame.
    if (!sc->isHeld()) {
      if (kind == Shortcut::Kind::Key && typing) continue;
      // A click on an on-screen element belongs to that element.
      if (kind == Shortcut::Kind::Mouse && mouseOverUi) continue;
      if (sc->wentDown(input)) down();
    }
    if (sc->isHeld() && sc->wentUp(input)) up();
  }
}

void UiSystem::releaseLostHolds() {
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    if (releaseLostPointer(it->first, it->second))
      it = pointers_.erase(it);  // its real up and moves find nothing to act on
    else
      ++it;
  }
  // A released up may hide other controls: their holds are checked next time.
  std::vector<ShortcutHold> holds = std::move(shortcutHolds_);
  // The holds are worked through from a local list, as the up handlers called on the way may touch
  // the member; those still valid are put back.
  shortcutHolds_.clear();
  for (ShortcutHold& h : holds)
    if (!releaseLostShortcut(h)) shortcutHolds_.push_back(std::move(h));
}

bool UiSystem::releaseLostPointer(int id, PointerState& s) {
  PointerEventData d;
  d.pointerId = id;
  d.position = s.lastPosition;
  d.pressPosition = s.pressPosition;
  d.dragging = s.dragging;
  d.pointerPress = s.press;
  d.hit.reset(raycastElements(s.lastPosition));
  bool lost = false;
  if (s.holding) {
    const bool pressGone = gone(s.press.get());
    // If only some components of a still visible object were disabled, just those get the up and
    // the hold goes on for the others.
    Receivers released = takeLost(s.upReceivers, pressGone);
    // A hold let go early ends without a click, even if the element shows again.
    if (!released.empty()) s.eligibleForClick = false;
    // The state is cleared before the handlers are called, so the same press is not released
    // twice.
    if (pressGone) {
      s.holding = false;
      s.eligibleForClick = false;
      s.press.reset();
      lost = true;
    }
    deliver<PointerUpHandler>(released, [&](PointerUpHandler& h) { h.onPointerUp(d); });
  }
  if (s.draggable && gone(s.drag.get())) {
    Receivers ending = std::move(s.endDragReceivers);
    const bool wasDragging = s.dragging;
    s.draggable = false;
    s.dragging = false;
    s.drag.reset();
    s.endDragReceivers.clear();
    lost = true;
    // A drag that never passed the threshold sent no begin, so it gets no end either.
    if (wasDragging) deliver<EndDragHandler>(ending, [&](EndDragHandler& h) { h.onEndDrag(d); });
  }
  // True only when something was lost and neither a hold nor a drag remains. A press on empty
  // space had neither to begin with, so it stays until its real up.
  return lost && !s.holding && !s.draggable;
}

bool UiSystem::releaseLostShortcut(ShortcutHold& h) {
  auto* sc = static_cast<Shortcut*>(h.shortcut.get());
  GameObject* target = h.target.get();
  // `targeted` tells a target that has gone from one that never existed: a shortcut without a
  // target is not ended for having none.
  const bool ended = !sc || !sc->isActiveAndEnabled() || !sc->isHeld() || (h.targeted && gone(target));
  PointerEventData d;
  d.pointerId = kShortcutPointer;
  d.fromShortcut = true;
  if (sc) {
    if (const RectTransform* rt = sc->gameObject().getComponent<RectTransform>()) d.position = rt->screenRect().center();
    d.hit.reset(&sc->gameObject());
  }
  d.pressPosition = d.position;
  d.pointerPress.reset(target);
  Receivers released = takeLost(h.upReceivers, ended);
  if (!released.empty()) h.clickable = false;
  // The shortcut stops counting as held even if its key is still down, so it takes a new down to
  // press it again.
  if (ended && sc) sc->setHeld(false);
  deliver<PointerUpHandler>(released, [&](PointerUpHandler& hd) { hd.onPointerUp(d); });
  return ended;
}

std::optional<Vec2> UiSystem::screenPointOf(GameObject& obj) {
  const RectTransform* rt = obj.getComponent<RectTransform>();
  if (!rt || !obj.activeInHierarchy()) return std::nullopt;
  // Lays out the object's whole scene first, so the point is right for changes made since the last
  // frame.
  layout(obj.scene());
  return rt->screenRect().center();
}

// Forgets every hold, hover and focus without sending ups, exits or drag ends to the scene that is
// going away.
void UiSystem::onSceneUnloading(Scene&) {
  drawnLayout_ = nullptr;
  pointers_.clear();
  shortcutHolds_.clear();
  hoverChain_.clear();
  elements_.clear();
  focused_.reset();
}

void UiSystem::collectUi(Scene& scene, UiDrawList& list) {
  layout(scene);
  // Lets the next dispatchUi use this layout, so that clicks land on what was on the screen.
  drawnLayout_ = &scene;
  Font& font = Font::shared();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The list may already hold other content. These sizes mark where this attempt starts, so a
    // retry drops only what it added.
    const size_t firstVertex = list.vertices.size(), firstIndex = list.indices.size(),
                 firstCommand = list.commands.size(), firstCover = list.covers.size();
    const int atlasW = font.atlas()->width(), atlasH = font.atlas()->height();
    const uint64_t generation = font.atlasGeneration();
    // A new builder for each attempt: it remembers opaque quads by their index in the list, and
    // those indices mean nothing once the list is cut back.
    UiMesh mesh(list);
    walkLayers(
        scene,
        [&](GameObject& o, const Clip& clip) {
          const RectTransform* rt = o.getComponent<RectTransform>();
          if (!rt) return;
          const Mask* m = o.getComponent<Mask>();
          // Hides only the graphics on the mask's own object; its children are still drawn and
          // clipped.
          const bool hideOwn = m && m->isActiveAndEnabled() && !m->showMaskGraphic;
          mesh.setTransform(o.transform().localToWorld());
          mesh.setClip(clip.on, clip.rect);
          const UiRect r = rt->rect();
          for (Graphic* g : o.getComponents<Graphic>())
            if (g->isActiveAndEnabled() && g->drawn && !hideOwn) g->draw(mesh, r);
        },
        [&](GameObject& o, const Clip& clip) {
          // The caret and a selection go over the field's text.
          for (InputField* f : o.getComponents<InputField>()) {
            UiRect selection;
            if (f->isActiveAndEnabled() && f->selectionScreenRect(selection)) {
              mesh.setClip(clip.on, clip.rect);
              mesh.screenQuad(selection.min, selection.max, {0, 0}, {1, 1}, f->selectionColor, nullptr);
            }
            UiRect caret;
            if (f->isActiveAndEnabled() && f->caretScreenRect(caret)) {
              mesh.setClip(clip.on, clip.rect);
              mesh.screenQuad(caret.min, caret.max, {0, 0}, {1, 1}, f->caretColor, nullptr);
            }
          }
        });
    // New glyphs grew or renewed the atlas while drawing: the texture
    // coordinates of the earlier texts are stale, so draw once more.
    if (attempt == 0 && (font.atlas()->width() != atlasW || font.atlas()->height() != atlasH ||
                         font.atlasGeneration() != generation)) {
      // Cuts all four arrays back together, since commands point into the indices and indices into
      // the vertices. The second attempt is kept whatever the atlas does, so the loop cannot go on
      // for ever.
      list.vertices.resize(firstVertex);
      list.indices.resize(firstIndex);
      list.commands.resize(firstCommand);
      list.covers.resize(firstCover);
      continue;
    }
    break;
  }
}

}  // namespace bw
