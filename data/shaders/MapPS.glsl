#version 120
// Buildings, props and rooms: the texture lit by the road lamps, the headlight spot, the moon and a
// scaled sun, fading out between the distances T0 and T1 so that far buildings dissolve into the sky.
// Which lights a build takes in; left undefined, every one is. The renderer builds leaner copies for
// draws that some of them cannot reach: LAMPS has bit i for road lamp i + 1, HEADLIGHT, MOON,
// SPECULAR and SUN are 0 or 1.
#ifndef LAMPS
#define LAMPS 15
#endif
#ifndef HEADLIGHT
#define HEADLIGHT 1
#endif
#ifndef MOON
#define MOON 1
#endif
#ifndef SPECULAR
#define SPECULAR 1
#endif
#ifndef SUN
#define SUN 1
#endif
uniform float lightColorGlobal;
uniform float lightColorLocal;
uniform float LightNow;
uniform vec3 lightOri;
uniform vec3 light5Ori;
uniform vec4 lightPos;
uniform vec4 light2Pos;
uniform vec4 light3Pos;
uniform vec4 light4Pos;
uniform vec4 light5Pos;
uniform vec4 light6Pos;
uniform float T0;
uniform float T1;
uniform vec3 cameraPos;
uniform float matAmbient;
uniform float matDiffuse;
uniform float matSpecular;
uniform float emissive;
uniform float shininess;
uniform vec3 cameraOri;
uniform sampler2D decal;

varying vec3 modelPos;
varying vec3 modelNormal;

const float kLampRange = 30.0;
const float kHeadlightRange = 60.0;
const float kMoonLevel = 0.25;

vec3 SafeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 1e-6 ? v / len : fallback;
}

float Specular(vec3 n, vec3 l, vec3 v)
{
#if !SPECULAR
    return 0.0;
#else
    if (matSpecular <= 0.0 || shininess <= 0.0)
        return 0.0;
    vec3 h = SafeNormalize(l + v, n);
    return matSpecular * pow(max(dot(n, h), 0.0), shininess);
#endif
}

vec2 Lamp(vec4 lamp, vec3 n, vec3 v, float range)
{
    if (lamp.w < 0.5)
        return vec2(0.0);
    vec3 d = lamp.xyz - modelPos;
    float dist = length(d);
    float fade = clamp(1.0 - dist / range, 0.0, 1.0);
    vec3 l = d / max(dist, 1e-4);
    return vec2(max(dot(n, l), 0.0), Specular(n, l, v)) * (fade * fade);
}

void main()
{
    vec4 tex = texture2D(decal, gl_TexCoord[0].st);
    vec3 n = SafeNormalize(modelNormal, vec3(0.0, 1.0, 0.0));
    vec3 v = SafeNormalize(cameraPos - modelPos, n);

    vec2 local = vec2(0.0);
#if LAMPS & 1
    local += Lamp(lightPos, n, v, kLampRange);
#endif
#if LAMPS & 2
    local += Lamp(light2Pos, n, v, kLampRange);
#endif
#if LAMPS & 4
    local += Lamp(light3Pos, n, v, kLampRange);
#endif
#if LAMPS & 8
    local += Lamp(light4Pos, n, v, kLampRange);
#endif
#if HEADLIGHT
    vec3 axis = SafeNormalize(light5Ori, vec3(0.0, -1.0, 0.0));
    float cone = smoothstep(0.75, 0.92, dot(axis, SafeNormalize(modelPos - light5Pos.xyz, axis)));
    local += Lamp(light5Pos, n, v, kHeadlightRange) * cone;
#endif
#if MOON
    if (light6Pos.w > 0.5) {
        vec3 l = SafeNormalize(light6Pos.xyz - modelPos, vec3(0.0, 1.0, 0.0));
        local += vec2(max(dot(n, l), 0.0), Specular(n, l, v)) * kMoonLevel;
    }
#endif
#if SUN
    vec3 sun = SafeNormalize(-lightOri, vec3(0.0, 1.0, 0.0));
    float diffuse = matAmbient + emissive
                  + matDiffuse * (lightColorGlobal * max(dot(n, sun), 0.0) + lightColorLocal * LightNow * local.x);
    float specular = lightColorGlobal * Specular(n, sun, v) + lightColorLocal * LightNow * local.y;
#else
    float diffuse = matAmbient + emissive + matDiffuse * (lightColorLocal * LightNow * local.x);
    float specular = lightColorLocal * LightNow * local.y;
#endif

    // Distance along the view direction when it is known, else straight from the camera.
    vec3 offset = modelPos - cameraPos;
    float dist = dot(cameraOri, cameraOri) > 1e-8 ? dot(offset, normalize(cameraOri)) : length(offset);
    float fade = T1 > T0 ? clamp((T1 - dist) / (T1 - T0), 0.0, 1.0) : 1.0;
    gl_FragColor = vec4(tex.rgb * diffuse + vec3(specular), tex.a * fade);
}
