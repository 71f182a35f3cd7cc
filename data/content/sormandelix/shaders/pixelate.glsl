#version 110
// Square cells of 2..66 pixels from iParam.x.
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec4 iParam;
void main(void) {
  float cell = 2.0 + floor(abs(iParam.x) * 64.0);
  vec2 p = (floor(gl_FragCoord.xy / cell) + 0.5) * cell;
  gl_FragColor = vec4(texture2D(image, clamp(p / iResolution.xy, 0.0, 1.0)).rgb, 1.0);
}
