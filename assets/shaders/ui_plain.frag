// Overlay quads of plain colour (panels, bars, frames): no texture to fetch,
// which on a CPU rasteriser is most of the cost of a large blended panel.
in vec2 vUv;
in vec4 vColor;

out vec4 fragColor;

void main() { fragColor = vColor; }
