#version 110
// Hue turned round the grey axis, by time and by iParam.x.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec3 c = texture2D(image, gl_FragCoord.xy / iResolution.xy).rgb;
  float a = iParam.x * 3.14159265 + iTime * iParam.y;
  vec3 k = vec3(0.57735);
  float ca = cos(a);
  vec3 r = c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
  gl_FragColor = vec4(clamp(r, 0.0, 1.0), 1.0);
}
