#version 120
#extension GL_ARB_texture_rectangle : require
// One direction of a nine-tap Gaussian blur; texOffset is the step between taps in texels.
uniform vec2 texOffset;
uniform float intensity;
uniform sampler2DRect decal;

void main()
{
    vec2 tc = gl_TexCoord[0].st;
    vec4 sum = texture2DRect(decal, tc) * 0.2270270;
    sum += (texture2DRect(decal, tc + texOffset) + texture2DRect(decal, tc - texOffset)) * 0.1945946;
    sum += (texture2DRect(decal, tc + 2.0 * texOffset) + texture2DRect(decal, tc - 2.0 * texOffset)) * 0.1216216;
    sum += (texture2DRect(decal, tc + 3.0 * texOffset) + texture2DRect(decal, tc - 3.0 * texOffset)) * 0.0540541;
    sum += (texture2DRect(decal, tc + 4.0 * texOffset) + texture2DRect(decal, tc - 4.0 * texOffset)) * 0.0162162;
    gl_FragColor = sum * intensity;
}
