// Reads the WAV file that OpenAL Soft's wave backend writes (16-bit PCM or 32-bit float, plain or
// extensible) and measures its loudness over stretches of time.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "journey.h"

namespace journey {

struct Wave {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;   // interleaved, -1..1

    double Seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0.0; }

    // Root mean square of every channel over [from, to) seconds, clipped to the file.
    double Rms(double from, double to) const
    {
        if (!rate || !channels) return 0.0;
        const size_t a = static_cast<size_t>(std::max(0.0, from) * rate) * channels;
        const size_t b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to) * rate) * channels);
        double sum = 0.0;
        for (size_t i = a; i < b; i++) sum += double(samples[i]) * samples[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
    }
};

inline uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// False, with the reason, for a file that is not such a WAV.
inline bool ReadWave(const std::string& path, Wave* w, std::string* error)
{
    const std::vector<uint8_t> b = ReadFileBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
        *error = "not a WAV file: " + path;
        return false;
    }
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(&b[at + 4]);
        const size_t body = at + 8;
        if (!std::memcmp(&b[at], "fmt ", 4) && body + 16 <= b.size()) {
            format = Le16(&b[body]);
            w->channels = Le16(&b[body + 2]);
            w->rate = static_cast<int>(Le32(&b[body + 4]));
            bits = Le16(&b[body + 14]);
            if (format == 0xFFFE && body + 26 <= b.size()) format = Le16(&b[body + 24]);   // the sub-format
        } else if (!std::memcmp(&b[at], "data", 4)) {
            // The writer may leave the size open while it runs: take what the file holds.
            const size_t end = (size == 0 || body + size > b.size()) ? b.size() : body + size;
            if (format == 1 && bits == 16) {
                for (size_t i = body; i + 2 <= end; i += 2)
                    w->samples.push_back(static_cast<int16_t>(Le16(&b[i])) / 32768.0f);
            } else if (format == 3 && bits == 32) {
                for (size_t i = body; i + 4 <= end; i += 4) {
                    float v;
                    std::memcpy(&v, &b[i], 4);
                    w->samples.push_back(v);
                }
            } else {
                *error = "unsupported WAV sample format " + std::to_string(format) + "/" + std::to_string(bits);
                return false;
            }
            return w->channels > 0 && w->rate > 0;
        }
        at = body + size + (size & 1);
    }
    *error = "no data in " + path;
    return false;
}

}  // namespace journey
