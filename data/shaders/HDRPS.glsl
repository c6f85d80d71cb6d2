#version 120
#extension GL_ARB_texture_rectangle : require
// Bloom: only what is brighter than gamma passes, scaled by exposure. A lower gamma lets more of the
// picture glow (the flashes), a lower exposure less. decal2 is declared for a second source that the
// passes do not bind, so it is not read.
uniform float exposure;
uniform float gamma;
uniform sampler2DRect decal;
uniform sampler2DRect decal2;

void main()
{
    vec3 c = texture2DRect(decal, gl_TexCoord[0].st).rgb;
    vec3 bright = max(c - vec3(gamma), vec3(0.0)) / max(1.0 - gamma, 0.05);
    gl_FragColor = vec4(bright * exposure, 1.0);
}
