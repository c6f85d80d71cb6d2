#version 120
#extension GL_ARB_texture_rectangle : require
// Bloom: the source blurred along texOffset (nine Gaussian taps, the blur program's; (0, 0) reads the
// texel alone), then only what is brighter than gamma passes, scaled by exposure. A lower gamma lets
// more of the picture glow (the flashes), a lower exposure less. decal2 is declared for a second
// source that the passes do not bind, so it is not read.
uniform float exposure;
uniform float gamma;
uniform vec2 texOffset;
uniform sampler2DRect decal;
uniform sampler2DRect decal2;

void main()
{
    vec2 tc = gl_TexCoord[0].st;
    vec3 c = texture2DRect(decal, tc).rgb * 0.2270270;
    c += (texture2DRect(decal, tc + texOffset).rgb + texture2DRect(decal, tc - texOffset).rgb) * 0.1945946;
    c += (texture2DRect(decal, tc + 2.0 * texOffset).rgb + texture2DRect(decal, tc - 2.0 * texOffset).rgb) * 0.1216216;
    c += (texture2DRect(decal, tc + 3.0 * texOffset).rgb + texture2DRect(decal, tc - 3.0 * texOffset).rgb) * 0.0540541;
    c += (texture2DRect(decal, tc + 4.0 * texOffset).rgb + texture2DRect(decal, tc - 4.0 * texOffset).rgb) * 0.0162162;
    vec3 bright = max(c - vec3(gamma), vec3(0.0)) / max(1.0 - gamma, 0.05);
    gl_FragColor = vec4(bright * exposure, 1.0);
}
