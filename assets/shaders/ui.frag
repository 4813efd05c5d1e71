in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform float uCoverage;  // 1: the texture's red channel is coverage (glyph atlas)

out vec4 fragColor;

void main() {
  vec4 t = texture(uTexture, vUv);
  if (uCoverage > 0.5)
    fragColor = vec4(vColor.rgb, vColor.a * t.r);
  else
    fragColor = vColor * t;
}
