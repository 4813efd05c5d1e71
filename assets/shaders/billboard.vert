// Camera-facing particle quads: four strip corners per instance.
layout(location = 0) in vec3 iPosition;  // world, metres
layout(location = 1) in float iSize;     // metres
layout(location = 2) in float iRotation; // degrees about the view axis
layout(location = 3) in vec4 iColor;

uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;

out vec2 vUv;
out vec4 vColor;

void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) - 0.5;
  float a = radians(iRotation);
  float c = cos(a);
  float s = sin(a);
  vec2 r = vec2(c * corner.x - s * corner.y, s * corner.x + c * corner.y) * iSize;
  vec3 world = iPosition + uCameraRight * r.x + uCameraUp * r.y;
  vUv = corner + 0.5;
  vColor = iColor;
  gl_Position = uViewProj * vec4(world, 1.0);
}
