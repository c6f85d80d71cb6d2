#version 120
#extension GL_ARB_texture_rectangle : require
// Speed blur: a zoom towards the centre of a TexSize texture, spreading further the higher Speed is.
uniform sampler2DRect decal;
uniform vec2 TexSize;
uniform float Speed;

const int kTaps = 10;
const float kSpread = 0.12;  // fraction of the way to the centre covered at full speed

void main()
{
    vec2 tc = gl_TexCoord[0].st;
    vec2 toCentre = TexSize * 0.5 - tc;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < kTaps; ++i)
        sum += texture2DRect(decal, tc + toCentre * (kSpread * clamp(Speed, 0.0, 1.0) * float(i) / float(kTaps))).rgb;
    gl_FragColor = vec4(sum / float(kTaps), 1.0);
}
