#version 110
// Every colour turned over; iParam.x > 0 keeps that much of the original.
uniform sampler2D image;
uniform vec2 iResolution;
uniform vec4 iParam;
void main(void) {
  vec4 c = texture2D(image, gl_FragCoord.xy / iResolution.xy);
  vec3 inv = vec3(1.0) - c.rgb;
  gl_FragColor = vec4(mix(inv, c.rgb, clamp(iParam.x, 0.0, 1.0)), 1.0);
}
