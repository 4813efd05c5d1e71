// Overlay quads in screen pixels, origin bottom left.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aPlain;  // 1: plain colour, the texture unused

uniform vec2 uScreenSize;  // pixels

out vec2 vUv;
out vec4 vColor;
out float vPlain;

void main() {
  vUv = aUv;
  vColor = aColor;
  vPlain = aPlain;
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
