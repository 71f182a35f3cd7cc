#version 110
// Mirrored wedges round the mouse; iParam.x sets the wedge count, iParam.y the turn speed.
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec2 iMouse;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 centre = vec2(iMouse.x, iResolution.y - iMouse.y);
  vec2 p = gl_FragCoord.xy - centre;
  float wedges = 3.0 + floor(abs(iParam.x) * 9.0);
  float step = 6.2831853 / wedges;
  float a = atan(p.y, p.x) + iTime * iParam.y;
  a = mod(a, step);
  a = min(a, step - a);
  vec2 q = centre + length(p) * vec2(cos(a), sin(a));
  vec2 uv = abs(mod(q / iResolution.xy, 2.0));
  uv = vec2(1.0) - abs(vec2(1.0) - uv);
  gl_FragColor = vec4(texture2D(image, uv).rgb, 1.0);
}
