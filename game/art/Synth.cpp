#include "game/art/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>

namespace {
constexpr double TAU = 2 * std::numbers::pi;
constexpr double R = Synth::RATE;

// A reproducible noise source (xorshift): the same sound on every run.
struct Noise {
    uint32_t s = 0x9E3779B9u;
    double Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s / 2147483648.0 - 1.0;
    }
};

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A bell-ish voice: a sine with a few decaying partials.
double Bell(double f, double t) {
    return std::sin(TAU * f * t) + 0.5 * std::sin(TAU * 2 * f * t) * std::exp(-t * 6) +
           0.25 * std::sin(TAU * 3.01 * f * t) * std::exp(-t * 9);
}

// A brassy voice: odd harmonics, softened.
double Brass(double f, double t) {
    double v = 0;
    for (int k = 1; k <= 7; k += 2) v += std::sin(TAU * k * f * t) / (k * k * 0.6);
    return v;
}

double Env(double t, double attack, double decay) {  // quick rise, exponential fall
    if (t < 0) return 0;
    return std::min(1.0, t / attack) * std::exp(-t * decay);
}

std::vector<double> Render(double seconds, const std::function<double(double)>& f) {
    std::vector<double> out(static_cast<size_t>(seconds * R));
    for (size_t i = 0; i < out.size(); ++i) out[i] = f(i / R);
    return out;
}

std::shared_ptr<AudioClip> Finish(std::string_view name, std::vector<double> v) {
    double peak = 0;
    for (double x : v) peak = std::max(peak, std::fabs(x));
    const double scale = peak > 0 ? 0.8 / peak : 0;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    clip->sampleRate = Synth::RATE;
    clip->channels = 1;
    clip->samples.reserve(v.size());
    for (double x : v) clip->samples.push_back(static_cast<int16_t>(std::lround(x * scale * 32767)));
    return clip;
}

std::vector<double> Click() {
    Noise n;
    return Render(0.04, [&](double t) {
        return (std::sin(TAU * 1800 * t) * 0.7 + n.Next() * 0.3) * Env(t, 0.0008, 140);
    });
}

std::vector<double> Scratch() {
    // Noise through a rough band-pass, chopped by an irregular grain so it
    // reads as a fingernail on foil. Faded at both ends so it can loop.
    Noise n;
    double low = 0, band = 0;
    const double len = 0.25;
    return Render(len, [&](double t) {
        const double x = n.Next();
        low += 0.35 * (x - low);            // one-pole low-pass
        band += 0.6 * ((x - low) - band);   // minus the lows: a band
        const double grain = 0.55 + 0.45 * std::sin(TAU * 37 * t) * std::sin(TAU * 11 * t + 1.3);
        const double edge = std::min({1.0, t / 0.01, (len - t) / 0.01});
        return band * grain * edge;
    });
}

std::vector<double> Coin() {
    const double b5 = Note(14), e6 = Note(19);
    return Render(0.6, [&](double t) {
        return Bell(b5, t) * Env(t, 0.002, 14) * (t < 0.09 ? 1 : 0.2) + Bell(e6, t - 0.08) * Env(t - 0.08, 0.002, 6);
    });
}

std::vector<double> Win() {
    // C5 E5 G5 C6 in quick steps, then the chord held and let ring.
    const int steps[] = {3, 7, 10, 15};
    const double stepLen = 0.12;
    return Render(1.6, [&](double t) {
        double v = 0;
        for (int i = 0; i < 4; ++i) {
            const double start = i * stepLen;
            const double local = t - start;
            if (local < 0) continue;
            const double held = i == 3 ? 2.2 : (t < 4 * stepLen ? 9.0 : 2.6);  // the last note sustains the longest
            v += Brass(Note(steps[i]), local) * Env(local, 0.01, held);
        }
        return v;
    });
}

std::vector<double> CelebrationLoop() {
    // 128 bpm, four bars of four beats: I - vi - IV - V in C, a bass on
    // every beat, chord stabs off the beat and a hi-hat on eighths. Every
    // note dies away inside its slot, so the end meets the start.
    constexpr double BEAT = 60.0 / 128;
    const double len = 16 * BEAT;
    const int roots[] = {-21, -24, -28, -26};          // C3 A2 F2 G2 (from A4)
    const int chords[4][3] = {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};  // C, Am, F, G around C5
    Noise n;
    return Render(len, [&](double t) {
        const int beat = static_cast<int>(t / BEAT);
        const int bar = std::min(beat / 4, 3);
        const double inBeat = t - beat * BEAT;
        double v = 0;
        v += 0.9 * std::sin(TAU * Note(roots[bar]) * t) * Env(inBeat, 0.005, 7);                // bass
        const double off = inBeat - BEAT / 2;
        if (off >= 0)
            for (int k = 0; k < 3; ++k) v += 0.22 * Brass(Note(chords[bar][k]), off) * Env(off, 0.004, 11);  // stabs
        const double eighth = std::fmod(t, BEAT / 2);
        v += 0.12 * n.Next() * Env(eighth, 0.0005, 90);                                         // hi-hat
        if (beat % 2 == 0) v += 0.5 * std::sin(TAU * 60 * inBeat * (1 + 3 * std::exp(-inBeat * 40))) * Env(inBeat, 0.001, 18);  // kick
        return v;
    });
}

// Music loops are rendered on a ring: a note that rings past the loop's end
// is added to its start, so the loop meets itself sample for sample and its
// seam cannot click however long the tails are.
struct Ring {
    std::vector<double> v;
    explicit Ring(double seconds) : v(static_cast<size_t>(std::lround(seconds * R))) {}
    template <class Voice>
    void Add(double start, double length, Voice voice) {
        const size_t n = v.size();
        const auto s = static_cast<size_t>(std::lround(start * R));
        const auto len = static_cast<size_t>(length * R);
        for (size_t i = 0; i < len; ++i) v[(s + i) % n] += voice(i / R);
    }
};

// A soft pad note: two slightly detuned sines and an octave, slow in and out.
double Pad(double f, double t, double length) {
    const double in = std::min(1.0, t / 0.35), out = std::clamp((length - t) / 0.6, 0.0, 1.0);
    return (std::sin(TAU * f * t) + std::sin(TAU * f * 1.004 * t) + 0.3 * std::sin(TAU * 2 * f * t)) * in * out;
}

// A plucked bass: a sine with a touch of its octave, dying away.
double Pluck(double f, double t) {
    return (std::sin(TAU * f * t) + 0.25 * std::sin(TAU * 2 * f * t)) * Env(t, 0.006, 3.5);
}

struct Progression {
    double bpm;
    int bars;                       // four beats each; a chord per bar, cycling through `chords`
    std::vector<int> roots;         // bass notes, semitones from A4
    std::vector<std::vector<int>> chords;
    std::vector<int> arpeggio;      // indexes into the chord (an octave up past its size), one per eighth
};

std::vector<double> Music(const Progression& p) {
    const double beat = 60.0 / p.bpm, bar = 4 * beat;
    Ring ring(p.bars * bar);
    for (int b = 0; b < p.bars; ++b) {
        const auto& chord = p.chords[static_cast<size_t>(b) % p.chords.size()];
        const int root = p.roots[static_cast<size_t>(b) % p.roots.size()];
        const double at = b * bar;
        for (int note : chord) ring.Add(at, bar + 0.6, [&](double t) { return 0.10 * Pad(Note(note - 12), t, bar + 0.6); });
        for (int k = 0; k < 4; k += 2)  // bass on beats one and three
            ring.Add(at + k * beat, 1.6, [&](double t) { return 0.55 * Pluck(Note(root), t); });
        for (size_t e = 0; e < 8; ++e) {
            const int i = p.arpeggio[(static_cast<size_t>(b) * 8 + e) % p.arpeggio.size()];
            const int size = static_cast<int>(chord.size());
            const int note = chord[static_cast<size_t>(i % size)] + 12 * (i / size);
            ring.Add(at + e * beat / 2, 0.9, [&](double t) { return 0.16 * Bell(Note(note), t) * Env(t, 0.003, 5); });
        }
    }
    return std::move(ring.v);
}

std::vector<double> GameMusic() {
    // 104 bpm in F: F - C - Dm - Bb, twice, a bright bell arpeggio over a pad.
    return Music({104, 8, {-28, -33, -31, -35}, {{-4, 0, 3}, {-9, -5, -2}, {-7, -4, 0}, {-11, -7, -4}},
                  {0, 1, 2, 3, 2, 1, 0, 2, 0, 2, 3, 4, 3, 2, 1, 2}});
}

std::vector<double> LobbyMusic() {
    // 88 bpm in C: C - Am - F - G, twice, a calmer arpeggio.
    return Music({88, 8, {-21, -24, -28, -26}, {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}},
                  {0, 2, 1, 2, 0, 2, 1, 3}});
}

struct Entry {
    std::string_view name;
    std::vector<double> (*make)();
};
constexpr Entry ENTRIES[] = {
    {"Click", Click}, {"Scratch", Scratch}, {"Coin", Coin}, {"Win", Win}, {"CelebrationLoop", CelebrationLoop},
    {"GameMusic", GameMusic}, {"LobbyMusic", LobbyMusic},
};
}  // namespace

namespace Synth {

std::shared_ptr<AudioClip> Make(std::string_view name) {
    for (auto& e : ENTRIES)
        if (e.name == name) return Finish(name, e.make());
    return nullptr;
}

const std::vector<std::string_view>& Names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (auto& e : ENTRIES) v.push_back(e.name);
        return v;
    }();
    return names;
}

}  // namespace Synth
