// Sun with a filtered shadow map, hemispheric ambient, a little gloss, fog.
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec4 vShadowPos;

uniform sampler2D uAlbedo;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowOn;        // 0 or 1
uniform float uShadowStrength;  // 0..1
uniform vec2 uShadowTexel;      // one shadow-map texel in texture coordinates
uniform float uShadowDistance;  // metres from the camera where shadows end
uniform vec3 uSunDir;           // toward the sun, unit
uniform vec3 uSunColor;         // linear, times intensity
uniform vec3 uSkyAmbient;       // linear
uniform vec3 uGroundAmbient;    // linear
uniform vec3 uCameraPos;
uniform vec3 uFogColor;         // linear
uniform float uFogDensity;      // per metre

out vec4 fragColor;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 toDisplay(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

// Linear up to 0.8, then a soft shoulder toward 1 instead of a hard clip.
vec3 shoulder(vec3 c) {
  vec3 over = max(c - vec3(0.8), vec3(0.0));
  return min(c, vec3(0.8)) + 0.2 * (vec3(1.0) - exp(-over / 0.2));
}

float sunVisibility(float viewDistance) {
  if (uShadowOn < 0.5) return 1.0;
  vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Four compared taps half a texel off the centre, each filtered over its
  // 2 x 2 texels by the sampler: a 3 x 3 tent, for less than half the fetches
  // of nine taps a texel apart.
  vec2 d = uShadowTexel * 0.5;
  float visible = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), p.z)) +
                          texture(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), p.z)) +
                          texture(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), p.z)) +
                          texture(uShadowMap, vec3(p.xy + vec2(d.x, d.y), p.z)));
  float fade = clamp((viewDistance - uShadowDistance * 0.8) / (uShadowDistance * 0.2), 0.0, 1.0);
  return mix(mix(1.0, visible, uShadowStrength), 1.0, fade);
}

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toCamera = uCameraPos - vWorldPos;
  float viewDistance = length(toCamera);
  vec3 v = toCamera / max(viewDistance, 1e-4);

  vec3 albedo = toLinear(vColor.rgb * texture(uAlbedo, vUv).rgb);
  float ndl = max(dot(n, uSunDir), 0.0);
  float sun = sunVisibility(viewDistance);
  vec3 h = normalize(v + uSunDir);
  float gloss = pow(max(dot(n, h), 0.0), 40.0) * 0.15 * ndl;

  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 color = albedo * (ambient + uSunColor * (ndl * sun)) + uSunColor * (gloss * sun) + toLinear(vEmission);
  float fog = 1.0 - exp(-uFogDensity * viewDistance);
  color = mix(color, uFogColor, fog);
  fragColor = vec4(toDisplay(shoulder(color)), 1.0);
}
