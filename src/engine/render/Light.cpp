/*
 * Ties the sun and sky components to their scene's RenderWorld: enabling adds them to its lists
 * and disabling takes them out. The light's direction is read from the transform on each call, so
 * turning the object needs no new registration.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(Light, Component,
           field("color", &Light::color),
           field("intensity", &Light::intensity),
           field("shadows", &Light::shadows),
           field("shadowStrength", &Light::shadowStrength))

BW_REFLECT(RenderSettings, Component,
           field("skyColor", &RenderSettings::skyColor),
           field("horizonColor", &RenderSettings::horizonColor),
           field("groundColor", &RenderSettings::groundColor),
           field("ambientIntensity", &RenderSettings::ambientIntensity),
           field("fogDensity", &RenderSettings::fogDensity),
           field("sunSize", &RenderSettings::sunSize))

Vec3 Light::direction() const { return transform().forward(); }

void Light::onEnable() { scene().extension<RenderWorld>().add(*this); }

void Light::onDisable() {
  // findExtension may give null, and then there is no list to leave; onEnable uses extension,
  // which yields a reference.
  if (auto* world = scene().findExtension<RenderWorld>()) world->remove(*this);
}

void RenderSettings::onEnable() { scene().extension<RenderWorld>().add(*this); }

void RenderSettings::onDisable() {
  if (auto* world = scene().findExtension<RenderWorld>()) world->remove(*this);
}

}  // namespace bw
