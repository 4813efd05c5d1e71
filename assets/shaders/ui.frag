in vec2 vUv;
in vec4 vColor;
in float vPlain;  // plain quads batched with textured ones show their colour alone

uniform sampler2D uTexture;
uniform float uCoverage;  // 1: the texture's red channel is coverage (glyph atlas)

out vec4 fragColor;

void main() {
  vec4 t = texture(uTexture, vUv);
  vec4 textured = uCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
  fragColor = mix(textured, vColor, vPlain);
}
