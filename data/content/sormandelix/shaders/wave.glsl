#version 110
// Rows and columns pushed along a sine; iParam.x amplitude, iParam.y frequency.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  float amp = 0.02 + 0.08 * abs(iParam.x);
  float freq = 6.0 + 24.0 * abs(iParam.y);
  uv.x += amp * sin(uv.y * freq + iTime * 2.0);
  uv.y += amp * 0.5 * sin(uv.x * freq * 0.7 + iTime * 1.3);
  gl_FragColor = vec4(texture2D(image, clamp(uv, 0.0, 1.0)).rgb, 1.0);
}
