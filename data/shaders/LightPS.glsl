#version 120
// Car parts and lamps: the texture lit by the sun, four road lamps, the headlight spot and the moon,
// bent by the normal map in decal3, with the reflection map in decal2, lamp glow and glass opacity.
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
uniform vec3 lightOri;
uniform vec3 light5Ori;
uniform vec4 lightPos;
uniform vec4 light2Pos;
uniform vec4 light3Pos;
uniform vec4 light4Pos;
uniform vec4 light5Pos;
uniform vec4 light6Pos;
uniform float matAmbient;
uniform float matDiffuse;
uniform float matSpecular;
uniform float emissive;
uniform float shininess;
uniform vec3 cameraPos;
uniform sampler2D decal;
uniform sampler2D decal2;
uniform sampler2D decal3;
uniform float RefInt;
uniform float GlassNow;
uniform float GlassAlpha;
uniform float LightNow;

varying vec3 modelPos;
varying vec3 modelNormal;
varying vec3 modelTangent;
varying vec3 modelBinormal;
varying vec3 eyePos;
varying vec3 eyeNormal;

const float kLampRange = 30.0;       // metres a road lamp reaches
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

// Diffuse (x) and specular (y) of a lamp; a lamp that was never sent has w = 0 and gives nothing.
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

vec2 Headlight(vec3 n, vec3 v)
{
    vec3 axis = SafeNormalize(light5Ori, vec3(0.0, -1.0, 0.0));
    vec3 toPoint = SafeNormalize(modelPos - light5Pos.xyz, axis);
    return Lamp(light5Pos, n, v, kHeadlightRange) * smoothstep(0.75, 0.92, dot(axis, toPoint));
}

vec2 Moon(vec3 n, vec3 v)
{
    if (light6Pos.w < 0.5)
        return vec2(0.0);
    vec3 l = SafeNormalize(light6Pos.xyz - modelPos, vec3(0.0, 1.0, 0.0));
    return vec2(max(dot(n, l), 0.0), Specular(n, l, v)) * kMoonLevel;
}

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 tex = texture2D(decal, uv);

    vec3 n = SafeNormalize(modelNormal, vec3(0.0, 1.0, 0.0));
    vec3 t = modelTangent - n * dot(n, modelTangent);
    vec3 b = modelBinormal - n * dot(n, modelBinormal);
    if (dot(t, t) > 1e-8 && dot(b, b) > 1e-8) {
        vec3 bump = texture2D(decal3, uv).xyz * 2.0 - 1.0;
        n = SafeNormalize(normalize(t) * bump.x + normalize(b) * bump.y + n * bump.z, n);
    }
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
    local += Headlight(n, v);
#endif
#if MOON
    local += Moon(n, v);
#endif
#if SUN
    vec3 sun = SafeNormalize(-lightOri, vec3(0.0, 1.0, 0.0));
    float diffuse = matAmbient + matDiffuse * (lightColorGlobal * max(dot(n, sun), 0.0) + lightColorLocal * local.x);
    float specular = lightColorGlobal * Specular(n, sun, v) + lightColorLocal * local.y;
#else
    float diffuse = matAmbient + matDiffuse * (lightColorLocal * local.x);
    float specular = lightColorLocal * local.y;
#endif
    vec3 colour = tex.rgb * (diffuse + emissive + LightNow) + vec3(specular);

    vec3 r = reflect(SafeNormalize(eyePos, vec3(0.0, 0.0, -1.0)), SafeNormalize(eyeNormal, vec3(0.0, 0.0, 1.0)));
    colour += RefInt * 0.35 * texture2D(decal2, vec2(0.5 - 0.5 * r.x, 0.5 + 0.5 * r.y)).rgb;

    // Opaque parts write alpha 1: the scene's alpha decides where the sky shows through.
    float edge = 1.0 - max(dot(n, v), 0.0);
    float alpha = GlassNow > 0.5 ? GlassAlpha * (0.35 + 0.5 * edge * edge) : 1.0;
    gl_FragColor = vec4(colour, alpha);
}
