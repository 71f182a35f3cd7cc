#version 110
// Sobel edges; iParam.x raises the gain, iParam.y > 0 mixes the picture back under them.
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec4 iParam;
float luma(vec2 at) {
  vec3 c = texture2D(image, at / iResolution.xy).rgb;
  return dot(c, vec3(0.299, 0.587, 0.114));
}
void main(void) {
  vec2 p = gl_FragCoord.xy;
  float tl = luma(p + vec2(-1.0, 1.0)), t = luma(p + vec2(0.0, 1.0)), tr = luma(p + vec2(1.0, 1.0));
  float l = luma(p + vec2(-1.0, 0.0)), r = luma(p + vec2(1.0, 0.0));
  float bl = luma(p + vec2(-1.0, -1.0)), b = luma(p + vec2(0.0, -1.0)), br = luma(p + vec2(1.0, -1.0));
  float gx = tr + 2.0 * r + br - tl - 2.0 * l - bl;
  float gy = tl + 2.0 * t + tr - bl - 2.0 * b - br;
  float e = clamp(length(vec2(gx, gy)) * (1.0 + 4.0 * max(iParam.x, 0.0)), 0.0, 1.0);
  vec3 c = texture2D(image, p / iResolution.xy).rgb;
  gl_FragColor = vec4(mix(vec3(e), c * e, clamp(iParam.y, 0.0, 1.0)), 1.0);
}
