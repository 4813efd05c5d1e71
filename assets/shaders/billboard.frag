in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform float uUseTexture;  // 0: a soft round spot

out vec4 fragColor;

void main() {
  vec4 t;
  if (uUseTexture > 0.5) {
    t = texture(uTexture, vUv);
  } else {
    float d = length(vUv - vec2(0.5)) * 2.0;
    float spot = 1.0 - smoothstep(0.0, 1.0, d);
    t = vec4(1.0, 1.0, 1.0, spot * spot);
  }
  fragColor = vColor * t;
}
