#version 120
// Trees and bushes: the texture lit from both sides by the road lamps and the headlight, cut out where
// the texture is see-through and fading out between the distances T0 and T1.
// Which lights a build takes in; left undefined, every one is. The renderer builds leaner copies for
// draws that some of them cannot reach: LAMPS has bit i for road lamp i + 1, HEADLIGHT, MOON and
// SHEEN are 0 or 1.
#ifndef LAMPS
#define LAMPS 15
#endif
#ifndef HEADLIGHT
#define HEADLIGHT 1
#endif
#ifndef MOON
#define MOON 1
#endif
#ifndef SHEEN
#define SHEEN 1
#endif
uniform float lightColorLocal;
uniform vec4 lightPos;
uniform vec4 light2Pos;
uniform vec4 light3Pos;
uniform vec4 light4Pos;
uniform vec4 light5Pos;
uniform vec4 light6Pos;
uniform float matAmbient;
uniform float matDiffuse;
uniform float emissive;
uniform float shininess;
uniform sampler2D decal;
uniform float T0;
uniform float T1;
uniform vec3 cameraPos;

varying vec3 modelPos;
varying vec3 modelNormal;

const float kLampRange = 30.0;
const float kHeadlightRange = 60.0;
const float kMoonLevel = 0.25;
const float kCutOut = 0.3;

vec3 SafeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 1e-6 ? v / len : fallback;
}

// Two-sided diffuse of a lamp; a lamp that was never sent has w = 0 and gives nothing.
float Lamp(vec4 lamp, vec3 n, float range)
{
    if (lamp.w < 0.5)
        return 0.0;
    vec3 d = lamp.xyz - modelPos;
    float dist = length(d);
    float fade = clamp(1.0 - dist / range, 0.0, 1.0);
    return abs(dot(n, d / max(dist, 1e-4))) * fade * fade;
}

void main()
{
    vec4 tex = texture2D(decal, gl_TexCoord[0].st);
    if (tex.a < kCutOut)
        discard;
    vec3 n = SafeNormalize(modelNormal, vec3(0.0, 1.0, 0.0));
    float local = 0.0;
#if LAMPS & 1
    local += Lamp(lightPos, n, kLampRange);
#endif
#if LAMPS & 2
    local += Lamp(light2Pos, n, kLampRange);
#endif
#if LAMPS & 4
    local += Lamp(light3Pos, n, kLampRange);
#endif
#if LAMPS & 8
    local += Lamp(light4Pos, n, kLampRange);
#endif
#if HEADLIGHT
    local += Lamp(light5Pos, n, kHeadlightRange);
#endif
#if MOON
    if (light6Pos.w > 0.5)
        local += abs(dot(n, SafeNormalize(light6Pos.xyz - modelPos, vec3(0.0, 1.0, 0.0)))) * kMoonLevel;
#endif
    vec3 colour = tex.rgb * (matAmbient + matDiffuse * lightColorLocal * local + emissive);
#if SHEEN
    if (shininess > 0.0) {
        // A waxy sheen seen against the sky.
        vec3 v = SafeNormalize(cameraPos - modelPos, n);
        colour += vec3(0.2 * pow(abs(dot(n, SafeNormalize(v + vec3(0.0, 1.0, 0.0), n))), shininess));
    }
#endif
    float dist = length(modelPos - cameraPos);
    float fade = T1 > T0 ? clamp((T1 - dist) / (T1 - T0), 0.0, 1.0) : 1.0;
    gl_FragColor = vec4(colour, tex.a * fade);
}
