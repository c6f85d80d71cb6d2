// The sound set (base/sound/*.wav) and the music loops (base/music/*.wav), synthesized.
// Positioned sounds are mono; the menu sounds, the ambience and the music, never positioned, are stereo.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/gen/art.h"
#include "tools/gen/gen.h"

namespace gen {

namespace {

// Shared by all synthesis and by the WAV headers. One second is exactly 22050 samples, which the
// one-second engine loops rely on.
constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;

using Track = std::vector<float>;  // mono, -1..1

// A linear congruential generator whose 32-bit overflow is intended. The same seed gives the same
// samples, so a rerun produces the same noise.
struct Noise {
    uint32_t state;
    // The multiplication spreads neighbouring seeds such as 1 and 2 far apart in the state space.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // Takes bits 8 to 23, because the lowest bits of such a generator repeat after short
        // periods. 0 maps to -1 and 65535 to +1.
        return ((state >> 8) & 0xFFFF) / 32767.5f - 1.0f;
    }
};

Track Silence(float seconds) { return Track(size_t(seconds * kRate), 0.0f); }

// Low-pass filtered noise; circular so a loop of it has no seam.
Track FilteredNoise(size_t n, float cutoffHz, uint32_t seed, bool circular)
{
    Noise rng(seed);
    Track t(n);
    for (float& v : t)
        v = rng.Next();
    // Smoothing factor of a one-pole low-pass. At 400 Hz it is about 0.108, so each output moves
    // about 11% of the way to its input. Running it twice steepens the roll-off.
    float a = 1 - std::exp(-2 * kPi * cutoffHz / kRate);
    for (int pass = 0; pass < 2; ++pass) {
        // The circular form starts the smoothing from the track's last sample instead of from
        // silence. It reads t[n - 1], so n must not be zero.
        float y = circular ? t[n - 1] : 0.0f;
        for (size_t i = 0; i < n; ++i) {
            y += a * (t[i] - y);
            t[i] = y;
        }
    }
    // The small floor keeps an all-zero track from causing a division by zero.
    float peak = 1e-6f;
    for (float v : t)
        peak = std::max(peak, std::fabs(v));
    for (float& v : t)
        v /= peak;
    return t;
}

// Engine: harmonics of a firing frequency that divides the loop length exactly, so the loop is seamless.
Track Engine(float seconds, int baseHz, const std::vector<float>& harmonics, float rough, uint32_t seed)
{
    size_t n = size_t(seconds * kRate);
    Track t(n, 0.0f);
    Track grit = FilteredNoise(n, 900, seed, true);
    for (size_t i = 0; i < n; ++i) {
        // With a whole baseHz and a one-second loop, the phase completes whole turns: 46 Hz makes
        // 46 of them, and every harmonic a multiple of that.
        float ph = 2 * kPi * baseHz * float(i) / kRate;
        float v = 0;
        for (size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(ph * (h + 1) + 0.3f * h);
        // Cylinder pulses: the amplitude beats at the firing rate.
        float pulse = 0.75f + 0.25f * std::sin(ph * 0.5f);
        // The grit swells between 0.2 and 1.0 of its level once per base cycle, which ties the
        // noise to the engine note.
        t[i] = v * pulse + rough * grit[i] * (0.6f + 0.4f * std::sin(ph));
    }
    return t;
}

// A decaying note with its second harmonic at harmonicMix and its third at half of that. The sum
// can exceed 1, so callers normalize the result.
Track Tone(float seconds, float hz, float decay, float harmonicMix = 0.3f)
{
    Track t(size_t(seconds * kRate));
    for (size_t i = 0; i < t.size(); ++i) {
        float x = float(i) / kRate, ph = 2 * kPi * hz * x;
        // The attack reaches full level after 1/400 s, or 2.5 ms. The exponential then falls to
        // about 37% every decay seconds.
        float env = std::min(1.0f, x * 400) * std::exp(-x / decay);
        t[i] = env * (std::sin(ph) + harmonicMix * std::sin(2 * ph) + 0.5f * harmonicMix * std::sin(3 * ph));
    }
    return t;
}

// Adds the parts from a common start. The result is as long as the longest part, and nothing
// limits the sum, so it has to be normalized afterwards.
Track Mix(const std::vector<std::pair<Track, float>>& parts)
{
    size_t n = 0;
    for (auto& p : parts)
        n = std::max(n, p.first.size());
    Track out(n, 0.0f);
    for (auto& [t, g] : parts)
        for (size_t i = 0; i < t.size(); ++i)
            out[i] += t[i] * g;
    return out;
}

// Scales the loudest sample to peak, raising quiet tracks as well as lowering loud ones. It works
// on its own copy, so the caller's track is unchanged.
Track Normalized(Track t, float peak)
{
    float m = 1e-6f;
    for (float v : t)
        m = std::max(m, std::fabs(v));
    for (float& v : t)
        v *= peak / m;
    return t;
}

// Fade the ends of a one-shot so it starts and stops without a click.
Track Clean(Track t)
{
    // The fade is 220 samples, about 10 ms, but at most a quarter of the track, so the two ramps
    // never overlap in very short sounds.
    size_t f = std::min<size_t>(t.size() / 4, 220);
    for (size_t i = 0; i < f; ++i) {
        t[i] *= float(i) / f;
        t[t.size() - 1 - i] *= float(i) / f;
    }
    return t;
}

// A null right pointer gives mono; otherwise samples are interleaved left, right. The left track
// sets the length, and a shorter right one is padded with zeros. Clamping before the scale by
// 32000 keeps each value within 16 bits.
std::vector<int16_t> ToPcm(const Track& left, const Track* right)
{
    std::vector<int16_t> pcm;
    pcm.reserve(left.size() * (right ? 2 : 1));
    for (size_t i = 0; i < left.size(); ++i) {
        pcm.push_back(int16_t(std::lround(std::clamp(left[i], -1.0f, 1.0f) * 32000)));
        if (right)
            pcm.push_back(int16_t(std::lround(std::clamp(i < right->size() ? (*right)[i] : 0.0f, -1.0f, 1.0f) * 32000)));
    }
    return pcm;
}

bool Mono(const std::string& path, const Track& t)
{
    return vtw::WriteFileBytes(path, vtw::EncodeWav(1, kRate, ToPcm(t, nullptr))) || Fail(path);
}

bool Stereo(const std::string& path, const Track& l, const Track& r)
{
    return vtw::WriteFileBytes(path, vtw::EncodeWav(2, kRate, ToPcm(l, &r))) || Fail(path);
}

Track Crash(float seconds, float body, float bright, uint32_t seed)
{
    // Same length formula as in Tone, so thump below has a sample for every i.
    size_t n = size_t(seconds * kRate);
    Track noise = FilteredNoise(n, bright, seed, false);
    Track thump = Tone(seconds, body, 0.12f, 0.1f);
    Track t(n);
    for (size_t i = 0; i < n; ++i) {
        float x = float(i) / kRate;
        // a few debris rattles after the hit
        float rattle = 0.3f * std::exp(-x / 0.2f) * (std::sin(x * 90) > 0.6f ? 1.0f : 0.3f);
        // The noise decays over a quarter of the sound's length, so a 0.6 s crash has a time
        // constant of 0.15 s. The thump fades in 0.12 s whatever the length.
        t[i] = noise[i] * (std::exp(-x / (seconds * 0.25f)) + rattle) + 0.8f * thump[i];
    }
    // Normalizing comes after Clean, since the fades may lower the peak.
    return Normalized(Clean(t), 0.9f);
}

// Impact of a prop of group g (0 metal pole, 1 sign, 2 plastic, 3 wood) with variation k.
Track Impact(int g, int k)
{
    float pitch = 1.0f + 0.12f * k;
    // A higher k gives a longer and higher-pitched hit, and a higher g a brighter one. The seed
    // differs for each pair: g = 2, k = 3 uses 123.
    Track hit = Crash(0.35f + 0.05f * k, 80 * pitch, 2500 + 800 * g, 100 + g * 10 + k);
    if (g == 0 || g == 1) {
        // ringing metal
        Track ring = Mix({{Tone(0.8f, 620 * pitch + g * 140, 0.25f, 0.6f), 0.6f},
                          {Tone(0.8f, 1470 * pitch + g * 90, 0.15f, 0.2f), 0.3f}});
        // The ring lasts 0.8 s and the hit at most 0.5 s, so metal sounds end on the ring alone.
        hit = Mix({{hit, 0.7f}, {ring, 0.5f}});
    }
    return Normalized(Clean(hit), 0.85f);
}

Track Loop(Track t)
{
    // Cross-fade the last part of a loop into its start.
    size_t f = t.size() / 8;
    // The result is an eighth shorter than the input, because that last part is folded into the
    // start: 3 s of wind become about 2.6 s.
    Track out(t.begin(), t.end() - f);
    for (size_t i = 0; i < f; ++i) {
        float k = float(i) / f;
        // At i = 0 only the tail is heard, and it directly follows the last sample kept in out.
        // Playback therefore runs on smoothly when the loop wraps.
        out[i] = out[i] * k + t[t.size() - f + i] * (1 - k);
    }
    return out;
}

// ---- music ----

struct Song {
    float bpm;
    int root;            // midi note of the key
    int progression[4];  // chord roots in semitones
    bool minor;
    // 1 and above add an extra tick late in each beat, 2 also plays the lead in every bar, and 3
    // leaves the bass drum out on the second and fourth beats.
    int drumStyle;
    uint32_t seed;
};

// Equal temperament from note 69 = 440 Hz. Note 45 is 24 semitones lower, so 110 Hz.
float Midi(int n) { return 440.0f * std::pow(2.0f, (n - 69) / 12.0f); }

// Adds one note to both channels, which must be equally long and not empty. The 0.3 s past len
// leaves room for the release.
void AddNote(Track& l, Track& r, float start, float len, float hz, float gain, float pan, int wave)
{
    size_t n = l.size(), s0 = size_t(start * kRate), count = size_t((len + 0.3f) * kRate);
    for (size_t i = 0; i < count; ++i) {
        float x = float(i) / kRate;
        // Three factors: a 5 ms attack, a release that starts at len with a 0.08 s time constant,
        // and a slow decay over the whole note. At the end of the tail the release is down to
        // about 2%.
        float env = std::min(1.0f, x * 200) * (x < len ? 1.0f : std::exp(-(x - len) / 0.08f)) * std::exp(-x / (len * 2 + 0.2f));
        float ph = 2 * kPi * hz * x, v;
        if (wave == 0)
            v = std::sin(ph);
        else if (wave == 1)
            v = 0.6f * std::sin(ph) + 0.3f * std::sin(2 * ph) + 0.15f * std::sin(3 * ph) + 0.1f * std::sin(5 * ph);
        else
            v = std::sin(ph + 1.5f * std::sin(ph * 2)) * 0.7f;
        size_t at = (s0 + i) % n;  // tails wrap round, so the loop is seamless
        // pan shifts level between the channels with a constant sum: 0.4 gives 0.6 on the left and
        // 1.4 on the right. 0 leaves both at the plain gain.
        l[at] += v * env * gain * (1 - pan);
        r[at] += v * env * gain * (1 + pan);
    }
}

void AddDrum(Track& l, Track& r, float start, int kind, Noise& rng)
{
    size_t n = l.size(), s0 = size_t(start * kRate);
    float len = kind == 0 ? 0.3f : (kind == 1 ? 0.2f : 0.06f);
    for (size_t i = 0; i < size_t(len * kRate); ++i) {
        float x = float(i) / kRate, v;
        // The frequency term drops from 140 towards 50 within a fraction of a second, giving the
        // falling pitch of a bass drum. This kind takes nothing from rng.
        if (kind == 0)
            v = std::sin(2 * kPi * (50 + 90 * std::exp(-x * 30)) * x) * std::exp(-x * 12);
        else if (kind == 1)
            v = (rng.Next() * 0.7f + 0.3f * std::sin(2 * kPi * 190 * x)) * std::exp(-x * 22);
        else
            v = rng.Next() * std::exp(-x * 80) * 0.5f;
        size_t at = (s0 + i) % n;
        l[at] += v * 0.5f;
        r[at] += v * 0.5f;
    }
}

bool WriteSong(const std::string& path, const Song& s)
{
    // At 96 bpm a beat is 0.625 s, so the 32 beats of a song last 20 s.
    const float beat = 60.0f / s.bpm;
    const int bars = 8;
    const float seconds = bars * 4 * beat;
    Track l(size_t(seconds * kRate), 0.0f), r(l.size(), 0.0f);
    // One generator serves all drums of the song, so adding or reordering noisy hits changes the
    // noise of every later one.
    Noise rng(s.seed);
    const int third = s.minor ? 3 : 4;
    for (int bar = 0; bar < bars; ++bar) {
        // Four chords over eight bars, so the progression plays twice. The same third is used for
        // each chord, so a minor song has minor triads throughout.
        int chord = s.root + s.progression[bar % 4];
        float t0 = bar * 4 * beat;
        // pad chord
        for (int k : {0, third, 7})
            AddNote(l, r, t0, 4 * beat * 0.95f, Midi(chord + 12 + k), 0.08f, (k - 3) * 0.1f, 1);
        // bass in eighths
        for (int e = 0; e < 8; ++e)
            AddNote(l, r, t0 + e * beat / 2, beat / 2 * 0.8f, Midi(chord - 12 + ((e % 4 == 3) ? 7 : 0)), 0.22f, 0, 0);
        // arpeggio lead in sixteenths on even bars
        if (bar % 2 == 1 || s.drumStyle == 2)
            for (int q = 0; q < 16; ++q) {
                static const int steps[4] = {0, 7, 12, 7};
                // Each group of four sixteenths goes third, 7, 12, 7 semitones above the chord
                // root, two octaves up.
                int note = chord + 24 + (q % 4 == 0 ? third : steps[q % 4]);
                AddNote(l, r, t0 + q * beat / 4, beat / 4 * 0.7f, Midi(note), 0.05f, (q % 2 ? 0.4f : -0.4f), 2);
            }
        for (int b = 0; b < 4; ++b) {
            float tb = t0 + b * beat;
            if (s.drumStyle != 3 || b % 2 == 0)
                AddDrum(l, r, tb, 0, rng);
            if (b % 2 == 1)
                AddDrum(l, r, tb, 1, rng);
            AddDrum(l, r, tb + beat / 2, 2, rng);
            if (s.drumStyle >= 1)
                AddDrum(l, r, tb + beat / 4 * 3, 2, rng);
        }
    }
    // One peak for both channels, so that scaling keeps the left-right balance set by the panning.
    float peak = 1e-6f;
    for (size_t i = 0; i < l.size(); ++i)
        peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.8f / peak;
        r[i] *= 0.8f / peak;
    }
    return Stereo(path, l, r);
}

}  // namespace

// Writes all effects first and then the music. The first failed write clears ok, which skips the
// rest and makes the result false.
bool GenerateSounds(const std::string& base)
{
    const std::string s = base + "/sound/";
    bool ok = true;
    // Engines: loops of exactly one second, so every harmonic closes the loop.
    ok = ok && Mono(s + "en0.wav", Normalized(Engine(1.0f, 46, {1.0f, 0.6f, 0.35f, 0.2f, 0.12f}, 0.15f, 1), 0.8f));
    ok = ok && Mono(s + "en1.wav", Normalized(Engine(1.0f, 92, {0.9f, 0.7f, 0.45f, 0.3f, 0.2f, 0.1f}, 0.2f, 2), 0.8f));
    ok = ok && Mono(s + "en2.wav", Normalized(Engine(1.0f, 150, {0.8f, 0.75f, 0.5f, 0.4f, 0.25f, 0.18f}, 0.25f, 3), 0.8f));
    ok = ok && Mono(s + "en_ot0.wav", Normalized(Engine(1.0f, 52, {1.0f, 0.5f, 0.4f, 0.15f}, 0.18f, 4), 0.8f));
    ok = ok && Mono(s + "en_ot1.wav", Normalized(Engine(1.0f, 98, {0.9f, 0.8f, 0.35f, 0.25f, 0.15f}, 0.2f, 5), 0.8f));
    ok = ok && Mono(s + "en_ot2.wav", Normalized(Engine(1.0f, 140, {0.8f, 0.6f, 0.55f, 0.35f, 0.2f}, 0.22f, 6), 0.8f));
    ok = ok && Mono(s + "en_city.wav", Normalized(Engine(1.0f, 35, {1.0f, 0.7f, 0.5f, 0.3f}, 0.3f, 7), 0.7f));

    ok = ok && Mono(s + "cr0.wav", Crash(0.6f, 70, 1800, 11));
    ok = ok && Mono(s + "cr1.wav", Crash(1.2f, 45, 3200, 12));
    for (int g = 0; g < 4 && ok; ++g)
        for (int k = 0; k < 4 && ok; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "crash%d_%d.wav", g, k);
            ok = Mono(s + name, Impact(g, k));
        }

    // Tyre squeal: a wavering tone over band-limited noise, two seconds.
    auto squeal = [](int baseHz, uint32_t seed) {
        size_t n = size_t(2.0f * kRate);
        Track hiss = FilteredNoise(n, 3000, seed, true), t(n);
        for (size_t i = 0; i < n; ++i) {
            float x = float(i) / kRate;
            // The sine term swings the pitch by 6 Hz either way, three times a second: 880 Hz
            // moves between 874 and 886. Over two seconds both the tone and the wobble complete
            // whole cycles, so the loop closes.
            float ph = 2 * kPi * (baseHz * x + 6.0f * std::sin(2 * kPi * 3 * x) / (2 * kPi * 3));
            t[i] = 0.55f * std::sin(ph) + 0.2f * std::sin(2 * ph) + 0.35f * hiss[i];
        }
        return Normalized(t, 0.8f);
    };
    ok = ok && Mono(s + "st1.wav", squeal(880, 21));
    ok = ok && Mono(s + "st2.wav", squeal(760, 22));

    ok = ok && Mono(s + "point.wav", Normalized(Clean(Mix({{Tone(0.5f, 1318.5f, 0.15f), 0.7f},
                                                           {Tone(0.5f, 1975.5f, 0.2f), 0.5f}})), 0.8f));
    ok = ok && Mono(s + "gear.wav", Normalized(Clean(Mix({{Crash(0.15f, 120, 4000, 31), 0.6f},
                                                          {Tone(0.15f, 240, 0.03f, 0.8f), 0.6f}})), 0.7f));
    {
        size_t n = size_t(1.2f * kRate);
        Track whoosh = FilteredNoise(n, 1500, 32, false), t(n);
        for (size_t i = 0; i < n; ++i) {
            float x = float(i) / kRate;
            // The noise swells for 0.2 s against a steady decay, over a low tone that rises in
            // pitch as it fades.
            t[i] = whoosh[i] * std::min(1.0f, x * 5) * std::exp(-x * 1.5f) +
                   0.3f * std::sin(2 * kPi * (80 + 60 * x) * x) * std::exp(-x * 2);
        }
        ok = ok && Mono(s + "nitro.wav", Normalized(Clean(t), 0.85f));
    }
    ok = ok && Mono(s + "wind.wav", Normalized(Loop(FilteredNoise(size_t(3.0f * kRate), 400, 33, true)), 0.7f));
    {
        // The 13 Hz flutter below makes exactly 26 beats in these two seconds, so it meets its own
        // start.
        size_t n = size_t(2.0f * kRate);
        Track scrape = FilteredNoise(n, 2200, 34, true), t(n);
        for (size_t i = 0; i < n; ++i)
            t[i] = scrape[i] * (0.7f + 0.3f * std::sin(2 * kPi * 13 * float(i) / kRate));
        ok = ok && Mono(s + "friction.wav", Normalized(t, 0.7f));
    }
    {
        // Siren: a two-second wail up and down, phase continuous across the loop.
        size_t n = size_t(2.0f * kRate);
        Track t(n);
        // The phase is summed step by step because the frequency keeps changing. It grows to about
        // 12000 radians, hence double rather than float.
        double ph = 0;
        for (size_t i = 0; i < n; ++i) {
            float x = float(i) / n;
            // Runs from 700 Hz at the start to 1200 Hz half way and back to 700 Hz.
            float hz = 700 + 500 * (0.5f - 0.5f * std::cos(2 * kPi * x));
            ph += 2 * kPi * hz / kRate;
            t[i] = float(std::sin(ph) * 0.7 + 0.2 * std::sin(3 * ph));
        }
        ok = ok && Mono(s + "siren.wav", Normalized(Loop(t), 0.8f));
    }
    const float horns[3][2] = {{415, 523}, {349, 440}, {466, 587}};
    for (int h = 0; h < 3 && ok; ++h) {
        // The two notes are mixed equally. The tanh below then flattens the peaks, which adds
        // harmonics and makes the horn harsher.
        Track t = Mix({{Tone(0.7f, horns[h][0], 2.0f, 0.7f), 0.5f}, {Tone(0.7f, horns[h][1], 2.0f, 0.7f), 0.5f}});
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = std::tanh(t[i] * 2.5f);
        char name[32];
        std::snprintf(name, sizeof name, "signal%d.wav", h);
        ok = Mono(s + name, Normalized(Clean(t), 0.8f));
    }
    {
        // City ambience: distant traffic rumble left and right, slightly different.
        size_t n = size_t(6.0f * kRate);
        Track l = FilteredNoise(n, 250, 41, true), r = FilteredNoise(n, 250, 42, true);
        Track hissL = FilteredNoise(n, 2000, 43, true), hissR = FilteredNoise(n, 2000, 44, true);
        for (size_t i = 0; i < n; ++i) {
            // The swell makes two full cycles per loop, so it closes at the wrap. The right
            // channel uses 1.6 - swell, so it is loudest when the left is quietest.
            float x = float(i) / n, swell = 0.6f + 0.4f * std::sin(2 * kPi * 2 * x);
            l[i] = 0.6f * l[i] * swell + 0.15f * hissL[i];
            r[i] = 0.6f * r[i] * (1.6f - swell) + 0.15f * hissR[i];
        }
        ok = ok && Stereo(s + "ambient.wav", Normalized(l, 0.6f), Normalized(r, 0.6f));
    }
    // Menu sounds: 1 click, 2 hover, 3 step, 4 purchase, 5 refusal, 6 transition, 7 arrival, 8 loading,
    // 9 countdown beep, 10 start and finish.
    struct Blip {
        // hz2 is the pitch of a second, later tone; 0 means there is none.
        float seconds, hz, decay, hz2;
    };
    const Blip blips[10] = {{0.08f, 1800, 0.02f, 0},    {0.06f, 2600, 0.015f, 0}, {0.1f, 1200, 0.03f, 900},
                            {0.5f, 1046, 0.15f, 1568},  {0.35f, 220, 0.12f, 185}, {0.45f, 600, 0.2f, 1200},
                            {0.6f, 784, 0.25f, 1175},   {0.8f, 392, 0.3f, 523},   {0.35f, 880, 0.12f, 0},
                            {0.9f, 1760, 0.3f, 1318.5f}};
    for (int m = 0; m < 10 && ok; ++m) {
        const Blip& b = blips[m];
        Track a = Tone(b.seconds, b.hz, b.decay, 0.4f);
        Track c = b.hz2 > 0 ? Tone(b.seconds, b.hz2, b.decay, 0.4f) : Silence(b.seconds);
        // the second tone enters half way and sits a little to the right
        Track late(a.size(), 0.0f);
        // The second tone starts a third of the way in, at 0.2 s for the 0.6 s sound, and its last
        // third is cut so the total length stays the same.
        for (size_t i = a.size() / 3; i < a.size(); ++i)
            late[i] = c[i - a.size() / 3];
        // The left channel favours the first tone and the right one the second. Each is then
        // normalized separately to the same peak.
        Track left = Normalized(Clean(Mix({{a, 0.8f}, {late, 0.5f}})), 0.75f);
        Track right = Normalized(Clean(Mix({{a, 0.6f}, {late, 0.7f}})), 0.75f);
        char name[32];
        std::snprintf(name, sizeof name, "menu%d.wav", m + 1);
        ok = Stereo(s + name, left, right);
    }

    const std::string mu = base + "/music/";
    // The order matters: entry 0 becomes menu.wav and entries 1 to 4 become 1.wav to 4.wav.
    const Song songs[5] = {
        {96, 45, {0, 8, 3, 10}, true, 3, 51},    // menu: A minor, slow
        {128, 40, {0, 3, 5, 3}, true, 1, 52},    // E minor drive
        {136, 43, {0, 5, 7, 5}, false, 2, 53},   // G major
        {124, 38, {0, 10, 8, 7}, true, 1, 54},   // D minor
        {140, 41, {0, 7, 9, 5}, false, 2, 55},   // F major
    };
    ok = ok && WriteSong(mu + "menu.wav", songs[0]);
    for (int k = 1; k <= 4 && ok; ++k)
        ok = WriteSong(mu + std::to_string(k) + ".wav", songs[k]);
    return ok;
}

}  // namespace gen
