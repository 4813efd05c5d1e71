// Gradient sky: haze at the horizon, deeper blue overhead, a sun disc with a glow.
in vec2 vNdc;

uniform mat4 uInvViewProj;  // of the camera's rotation only
uniform vec3 uSkyColor;     // display colours
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform vec3 uSunDir;       // toward the sun
uniform vec3 uSunTint;      // display colour of the sun
uniform float uSunSize;     // 0 hides the sun

out vec4 fragColor;

void main() {
  vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w);
  float up = dir.y;
  vec3 color;
  if (up >= 0.0) {
    color = mix(uHorizonColor, uSkyColor, pow(up, 0.55));
  } else {
    vec3 below = mix(uHorizonColor, uGroundColor, 0.6);
    color = mix(uHorizonColor, below, clamp(-up * 6.0, 0.0, 1.0));
  }
  if (uSunSize > 0.0) {
    float c = dot(dir, uSunDir);
    float radius = 0.0075 * uSunSize;  // radians, about 0.4 degrees at size 1
    float disc = smoothstep(cos(radius * 1.6), cos(radius), c);
    float glow = pow(max(c, 0.0), 300.0 / uSunSize) * 0.45 + pow(max(c, 0.0), 12.0) * 0.12;
    color = mix(color, uSunTint, clamp(disc + glow, 0.0, 1.0));
  }
  fragColor = vec4(color, 1.0);
}
