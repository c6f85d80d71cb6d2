#version 120
#extension GL_ARB_texture_rectangle : require
// One direction of a nine-tap Gaussian blur of the smoke layer. Colour is weighted by its alpha, so
// the see-through black around the puffs does not darken their blurred edges.
uniform vec2 texOffset;
uniform float intensity;
uniform sampler2DRect decal;

vec4 Tap(vec2 tc, float weight)
{
    vec4 c = texture2DRect(decal, tc);
    return vec4(c.rgb * c.a, c.a) * weight;
}

void main()
{
    vec2 tc = gl_TexCoord[0].st;
    vec4 sum = Tap(tc, 0.2270270);
    sum += Tap(tc + texOffset, 0.1945946) + Tap(tc - texOffset, 0.1945946);
    sum += Tap(tc + 2.0 * texOffset, 0.1216216) + Tap(tc - 2.0 * texOffset, 0.1216216);
    sum += Tap(tc + 3.0 * texOffset, 0.0540541) + Tap(tc - 3.0 * texOffset, 0.0540541);
    sum += Tap(tc + 4.0 * texOffset, 0.0162162) + Tap(tc - 4.0 * texOffset, 0.0162162);
    vec3 colour = sum.a > 1e-4 ? sum.rgb / sum.a : vec3(0.0);
    gl_FragColor = vec4(colour, sum.a) * intensity;
}
