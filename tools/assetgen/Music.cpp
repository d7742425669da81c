// Music, synthesised: three looping tracks in one bright, toy-like style (marimba, plucked strings,
// a square-wave lead, a round bass and a small drum kit).
//
//   sound/music_home   105 bpm, F major, 28 bars = 64.0 s   the home menu and the lucky draw
//   sound/music_stage  126 bpm, C major, 34 bars = 64.8 s   the stages
//   sound/music_boss   140 bpm, A minor, 40 bars = 68.6 s   the boss stages
//
// Each track loops from its last sample straight back to its first: every note, echo and reverb
// tail that runs past the end is folded into the start, so the player hears no seam. The beat
// lengths are whole numbers of samples at these tempos, so every bar starts on a sample.
//
// The melodies are written by rule from a fixed seed (chord tones on the strong beats, steps
// between them, phrases repeated with a changed ending), so the output is the same on every run.
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Dsp.h"

namespace ag {

namespace {

using namespace dsp;

float Hz(int midi) { return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f); }

// A loop of `samples` with notes mixed in at sample offsets; whatever runs past the end wraps.
struct Loop {
  Buf b;
  explicit Loop(size_t samples) : b(samples, 0.0f) {}
  void Mix(const Buf& src, double atSample, float gain) {
    size_t n = b.size();
    size_t off = size_t(std::llround(atSample)) % n;
    for (size_t i = 0; i < src.size(); ++i) b[(off + i) % n] += src[i] * gain;
  }
};

// Runs a stateful filter over the loop as if it had been playing for a while: over two copies,
// keeping the second, so the filter's memory at the start is the end of the loop.
void Looped(Buf& b, const std::function<void(Buf&)>& fx) {
  Buf two(b.size() * 2);
  std::copy(b.begin(), b.end(), two.begin());
  std::copy(b.begin(), b.end(), two.begin() + long(b.size()));
  fx(two);
  std::copy(two.begin() + long(b.size()), two.end(), b.begin());
}

// ---------------------------------------------------------------- instruments

Buf Kick() {
  Rng rng("m_kick");
  Buf b = Tone(0.32f, 150, 46, 0.05f, 0.001f, 0.085f);
  Buf click = Noise(0.004f, rng);
  Highpass(click, 2000);
  Add(b, click, 0, 0.35f);
  return b;
}

Buf Snare() {
  Rng rng("m_snare");
  Buf b = Noise(0.2f, rng);
  Bandpass(b, [](float) { return 1900.f; }, 0.7f);
  Gain(b, [](float t) { return Env(t, 0.001f, 0.055f); });
  Add(b, Tone(0.15f, 240, 180, 0.03f, 0.001f, 0.035f), 0, 0.6f);
  return b;
}

Buf Clap() {
  Rng rng("m_clap");
  Buf b = Make(0.25f);
  for (int i = 0; i < 3; ++i) {
    Buf n = Noise(i == 2 ? 0.2f : 0.02f, rng);
    Bandpass(n, [](float) { return 1400.f; }, 1.1f);
    float tau = i == 2 ? 0.05f : 0.006f;
    Gain(n, [tau](float t) { return Env(t, 0.0005f, tau); });
    Add(b, n, 0.011f * float(i), 1.0f);
  }
  return b;
}

Buf Hat(float tau) {
  Rng rng("m_hat");
  Buf b = Noise(std::min(0.3f, tau * 6), rng);
  Highpass(b, 7000);
  Gain(b, [tau](float t) { return Env(t, 0.0005f, tau); });
  return b;
}

Buf Shaker() {
  Rng rng("m_shaker");
  Buf b = Noise(0.09f, rng);
  Bandpass(b, [](float) { return 6500.f; }, 1.2f);
  Gain(b, [](float t) { return std::min(1.f, t / 0.012f) * std::exp(-t / 0.025f); });
  return b;
}

Buf Tom(float f) {
  Buf b = Tone(0.35f, f * 1.6f, f, 0.06f, 0.001f, 0.11f);
  return b;
}

// A round bass: a few harmonics of a square, a filter that closes after each pluck.
Buf Bass(float f, float seconds, bool saw = false) {
  Buf b = Make(seconds + 0.03f);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = float(i) / SR;
    phase += kTwoPi * f / SR;
    float v = 0;
    for (int k = 1; k <= 7; k += saw ? 1 : 2) v += float(std::sin(phase * k)) / float(k);
    float env = std::min(1.0f, t / 0.004f) * std::min(1.0f, std::max(0.f, seconds + 0.03f - t) / 0.03f);
    b[i] = v * env * (0.75f + 0.25f * std::exp(-t / 0.12f));
  }
  Lowpass(b, [](float t) { return 350 + 1800 * std::exp(-t / 0.07f); });
  return b;
}

Buf Marimba(float f) {
  return Bell(0.7f, f, {1, 3.93f, 9.87f}, {1, 0.22f, 0.05f}, {0.32f, 0.07f, 0.02f});
}

Buf Glock(float f) {
  return Bell(0.9f, f, {1, 2.76f, 5.4f}, {1, 0.3f, 0.1f}, {0.45f, 0.15f, 0.05f});
}

// A plucked string (Karplus-Strong): a burst of noise circulating through a soft delay line.
Buf Pluck(float f, float seconds, uint64_t seed) {
  Rng rng(seed);
  size_t period = std::max<size_t>(2, size_t(std::lround(SR / f)));
  Buf line(period);
  for (auto& s : line) s = rng.Uniform(-1, 1);
  Buf b = Make(seconds);
  float prev = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    size_t j = i % period;
    float cur = line[j];
    b[i] = cur;
    line[j] = 0.498f * (cur + prev) * 0.996f + 0.0f;
    prev = cur;
  }
  Gain(b, [seconds](float t) { return std::min(1.f, std::max(0.f, seconds - t) / 0.04f); });
  Lowpass(b, [](float) { return 5000.f; });
  return b;
}

// The lead: a square of a few harmonics with a little vibrato that comes in as the note holds.
Buf Lead(float f, float seconds, float brightness = 1) {
  Buf b = Make(seconds + 0.05f);
  double phase = 0;
  int top = brightness > 1.2f ? 11 : 9;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = float(i) / SR;
    float vib = 1 + 0.006f * std::min(1.f, std::max(0.f, t - 0.12f) / 0.2f) * std::sin(kTwoPi * 5.5f * t);
    phase += kTwoPi * f * vib / SR;
    float v = 0;
    for (int k = 1; k <= top; k += 2) v += float(std::sin(phase * k)) / float(k);
    float env = std::min(1.0f, t / 0.008f) * (0.65f + 0.35f * std::exp(-t / 0.1f)) *
                std::min(1.0f, std::max(0.f, seconds + 0.05f - t) / 0.05f);
    b[i] = v * env;
  }
  Lowpass(b, [brightness](float) { return 3200.f * brightness; });
  return b;
}

// A soft chord pad of detuned saws, for the boss track's backdrop.
Buf Pad(const std::vector<float>& freqs, float seconds) {
  Buf b = Make(seconds);
  for (float f : freqs)
    for (float det : {-0.004f, 0.004f}) {
      double phase = 0;
      for (size_t i = 0; i < b.size(); ++i) {
        phase += kTwoPi * f * (1 + det) / SR;
        float v = 0;
        for (int k = 1; k <= 5; ++k) v += float(std::sin(phase * k)) / float(k);
        b[i] += v;
      }
    }
  Lowpass(b, [](float) { return 1400.f; });
  Gain(b, [seconds](float t) { return std::min(1.f, t / 0.25f) * std::min(1.f, std::max(0.f, seconds - t) / 0.3f); });
  return b;
}

// A brass-like stab: saw harmonics through a filter that snaps open and shut.
Buf Stab(const std::vector<float>& freqs, float seconds) {
  Buf b = Make(seconds + 0.05f);
  for (float f : freqs) {
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      phase += kTwoPi * f / SR;
      float v = 0;
      for (int k = 1; k <= 8; ++k) v += float(std::sin(phase * k)) / float(k);
      b[i] += v;
    }
  }
  Lowpass(b, [](float t) { return 700 + 3500 * std::exp(-t / 0.08f); });
  Gain(b, [seconds](float t) {
    return std::min(1.f, t / 0.01f) * std::min(1.f, std::max(0.f, seconds + 0.05f - t) / 0.05f);
  });
  return b;
}

// ---------------------------------------------------------------- composition

struct Chord {
  int root;                  // MIDI note of the bass
  std::array<int, 3> tones;  // the chord's tones, MIDI, around middle C
};

struct Song {
  int bpm = 120;
  int bars = 32;
  int beatSamples() const { return 44100 * 60 / bpm; }
  size_t samples() const { return size_t(bars) * 4 * size_t(beatSamples()); }
};

struct Note {
  float beat;  // from the start of its phrase
  float len;   // in beats
  int pitch;   // MIDI
};

// A two-bar phrase over the chords of those bars: chord tones on the beats, scale steps between,
// moving mostly by step in the range [lo, hi].
std::vector<Note> Phrase(Rng& rng, const std::vector<int>& scale, const Chord& a, const Chord& b, int lo, int hi,
                         int& last, const std::vector<std::pair<float, float>>& rhythm) {
  std::vector<Note> out;
  auto nearest = [&](const std::array<int, 3>& tones) {
    int best = last, bestD = 99;
    for (int octave = -24; octave <= 24; octave += 12)
      for (int t : tones) {
        int p = t + octave;
        if (p < lo || p > hi) continue;
        int d = std::abs(p - last) + (rng.Uniform() < 0.3f ? 2 : 0);
        if (d < bestD) bestD = d, best = p;
      }
    return best;
  };
  auto step = [&](int from, int dir) {
    // The next note of the scale above or below `from`.
    for (int p = from + dir; p >= lo - 12 && p <= hi + 12; p += dir) {
      int pc = ((p % 12) + 12) % 12;
      for (int s : scale)
        if (s == pc) return std::clamp(p, lo, hi);
    }
    return from;
  };
  for (auto [beat, len] : rhythm) {
    const Chord& c = beat < 4 ? a : b;
    bool strong = std::fmod(beat, 1.0f) < 0.01f;
    int p;
    if (strong) {
      p = nearest(c.tones);
    } else {
      int dir = last > (lo + hi) / 2 ? -1 : 1;
      if (rng.Uniform() < 0.45f) dir = -dir;
      p = step(last, dir);
    }
    out.push_back({beat, len, p});
    last = p;
  }
  return out;
}

// Rhythms of a two-bar phrase, in beats: (start, length).
using Rhythm = std::vector<std::pair<float, float>>;

// ---------------------------------------------------------------- the tracks

const std::vector<int> kMajor{0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinor{0, 2, 3, 5, 7, 8, 10, 11};  // harmonic: the raised seventh of E major

struct Voices {
  std::map<int, Buf> marimba, glock, bass, lead, pad, stab;
  const Buf& Get(std::map<int, Buf>& m, int key, const std::function<Buf()>& make) {
    auto it = m.find(key);
    if (it == m.end()) it = m.emplace(key, make()).first;
    return it->second;
  }
};

// Mixes the bus into the loop through the room, keeps the level and checks the loop seam.
Buf Master(Buf mix, float roomWet) {
  Looped(mix, [roomWet](Buf& b) { Reverb(b, roomWet, 0.8f); });
  Looped(mix, [](Buf& b) { Highpass(b, 25); });
  // A fixed loudness (RMS), then a soft limit for the few peaks: every track sits at the same
  // level under the effects.
  double sum = 0;
  for (float s : mix) sum += double(s) * s;
  float rms = float(std::sqrt(sum / double(mix.size())));
  const float target = 0.125f;  // -18 dBFS
  float g = rms > 0 ? target / rms : 0;
  for (auto& s : mix) s = 0.95f * std::tanh(s * g / 0.95f);
  return mix;
}

Buf HomeTrack() {
  Song song{105, 28};
  const double beat = song.beatSamples();
  Loop bus(song.samples()), wet(song.samples());
  Voices v;
  // F - Am - Bb - C | F - Dm - Bb - C, with the intro on the first four.
  const Chord prog[8] = {{41, {65, 69, 72}}, {45, {64, 69, 72}}, {46, {65, 70, 74}}, {48, {64, 67, 72}},
                         {41, {65, 69, 72}}, {38, {62, 65, 69}}, {46, {65, 70, 74}}, {48, {64, 67, 70}}};
  Rng rng("music_home");
  Buf kick = Kick(), clap = Clap(), shaker = Shaker();
  const Rhythm rA{{0, 1}, {1, 0.5f}, {1.5f, 0.5f}, {2, 1.5f}, {4, 1}, {5, 0.5f}, {5.5f, 0.5f}, {6, 2}};
  const Rhythm rB{{0, 0.5f}, {0.5f, 0.5f}, {1, 1}, {2, 0.5f}, {2.5f, 1.5f}, {4, 1.5f}, {5.5f, 0.5f}, {6, 1}, {7, 1}};
  int last = 72;
  std::vector<Note> phraseA = Phrase(rng, kMajor, prog[0], prog[1], 67, 84, last, rA);
  std::vector<Note> phraseB = Phrase(rng, kMajor, prog[2], prog[3], 67, 84, last, rB);
  for (int bar = 0; bar < song.bars; ++bar) {
    const bool intro = bar < 4;
    const Chord& c = prog[(intro ? bar : bar - 4) % 8];
    const double t0 = bar * 4 * beat;
    // Marimba: the chord broken in eighths, up and back.
    const int order[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int e = 0; e < 8; ++e) {
      int p = c.tones[size_t(order[e])] + (e >= 4 && order[e] == 2 ? 12 : 0);
      bus.Mix(v.Get(v.marimba, p, [p] { return Marimba(Hz(p)); }), t0 + e * beat / 2, e % 2 ? 0.14f : 0.2f);
    }
    // Bass on one and three, an octave hop before the next bar.
    for (auto [b, off] : std::vector<std::pair<float, int>>{{0, 0}, {2, 0}, {3.5f, 12}}) {
      int p = c.root + off;
      bus.Mix(v.Get(v.bass, p * 10 + 1, [p] { return Bass(Hz(p), 0.4f); }), t0 + b * beat, 0.42f);
    }
    // Shaker in eighths, always; a soft kick and clap once the tune starts.
    for (int e = 0; e < 8; ++e) bus.Mix(shaker, t0 + e * beat / 2, e % 2 ? 0.16f : 0.09f);
    if (!intro) {
      bus.Mix(kick, t0, 0.55f);
      bus.Mix(kick, t0 + 2 * beat, 0.55f);
      bus.Mix(clap, t0 + 1 * beat, 0.3f);
      bus.Mix(clap, t0 + 3 * beat, 0.3f);
    }
    // The glockenspiel tune: A over bars 1-2 of each four, B over 3-4; the last section an octave up.
    if (!intro && bar % 2 == 0) {
      int sec = (bar - 4) / 8;
      int inFour = ((bar - 4) % 8) / 2;
      const std::vector<Note>& ph = (inFour % 2 == 0) ? phraseA : phraseB;
      int lift = sec == 2 ? 12 : 0;
      for (size_t i = 0; i < ph.size(); ++i) {
        Note n = ph[i];
        if (inFour == 3 && i + 1 == ph.size()) n.pitch = prog[7].tones[2] + 12;  // leads back to the top
        int p = n.pitch + lift;
        const Buf& g = v.Get(v.glock, p, [p] { return Glock(Hz(p)); });
        bus.Mix(g, t0 + n.beat * beat, 0.32f);
        wet.Mix(g, t0 + (n.beat + 0.75f) * beat, 0.1f);  // a dotted-eighth echo
      }
    }
  }
  for (size_t i = 0; i < bus.b.size(); ++i) bus.b[i] += wet.b[i];
  return Master(bus.b, 0.28f);
}

Buf StageTrack() {
  Song song{126, 34};
  const double beat = song.beatSamples();
  Loop bus(song.samples());
  Voices v;
  // C - G - Am - F, and F - G - C - C to turn round.
  const Chord prog[8] = {{36, {64, 67, 72}}, {43, {62, 67, 71}}, {45, {64, 69, 72}}, {41, {65, 69, 72}},
                         {36, {64, 67, 72}}, {43, {62, 67, 71}}, {41, {65, 69, 72}}, {43, {62, 65, 71}}};
  Rng rng("music_stage");
  Buf kick = Kick(), snare = Snare(), hat = Hat(0.018f), openHat = Hat(0.07f);
  const Rhythm rA{{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {1.5f, 1}, {2.5f, 0.5f}, {3, 1},
                  {4, 0.5f}, {4.5f, 0.5f}, {5, 1}, {6, 1.5f}, {7.5f, 0.5f}};
  const Rhythm rB{{0, 1}, {1, 0.5f}, {1.5f, 0.5f}, {2, 0.5f}, {2.5f, 0.5f}, {3, 1}, {4, 1.5f}, {5.5f, 0.5f}, {6, 2}};
  int last = 76;
  auto pA = Phrase(rng, kMajor, prog[0], prog[1], 67, 86, last, rA);
  auto pB = Phrase(rng, kMajor, prog[2], prog[3], 67, 86, last, rA);
  auto pC = Phrase(rng, kMajor, prog[4], prog[5], 67, 86, last, rB);
  auto pD = Phrase(rng, kMajor, prog[6], prog[7], 67, 86, last, rB);
  // Sections: 2 bars intro, 8 A, 8 B, 8 A, 4 break (no drums, lead alone), 4 turn-round.
  auto section = [](int bar) {
    if (bar < 2) return 0;
    if (bar < 10) return 1;
    if (bar < 18) return 2;
    if (bar < 26) return 1;
    if (bar < 30) return 3;
    return 4;
  };
  for (int bar = 0; bar < song.bars; ++bar) {
    const int sec = section(bar);
    const int inProg = (bar - 2 + 8) % 8;
    const Chord& c = prog[sec == 2 ? (inProg + 4) % 8 : inProg];
    const double t0 = bar * 4 * beat;
    const bool drums = sec == 1 || sec == 2 || sec == 4;
    if (drums) {
      for (int q = 0; q < 4; ++q) bus.Mix(kick, t0 + q * beat, 0.6f);
      bus.Mix(snare, t0 + 1 * beat, 0.42f);
      bus.Mix(snare, t0 + 3 * beat, 0.42f);
      for (int e = 0; e < 8; ++e) bus.Mix(e % 2 ? openHat : hat, t0 + e * beat / 2, e % 2 ? 0.12f : 0.09f);
      if (bar % 8 == 1) {  // a snare roll into the next eight bars
        for (int s = 0; s < 4; ++s) bus.Mix(snare, t0 + (3 + s * 0.25) * beat, 0.2f + 0.06f * float(s));
      }
    } else {
      for (int e = 0; e < 8; ++e) bus.Mix(hat, t0 + e * beat / 2, 0.06f);
    }
    // Bass in bouncing eighths: root, root, octave, root...
    const int pat[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    for (int e = 0; e < 8; ++e) {
      if (sec == 3 && e % 4) continue;  // the break: only the downbeats
      int p = c.root + pat[e];
      bus.Mix(v.Get(v.bass, p, [p] { return Bass(Hz(p), 0.2f); }), t0 + e * beat / 2, 0.38f);
    }
    // Plucked chords on the off-beats.
    for (int q = 0; q < 4; ++q)
      for (size_t k = 0; k < 3; ++k) {
        int p = c.tones[k];
        bus.Mix(Pluck(Hz(p), 0.32f, uint64_t(bar * 16 + q * 4 + int(k))), t0 + (q + 0.5) * beat + k * 40, 0.16f);
      }
    // The square lead: A B over the A sections, C D over the B section, A alone in the break.
    if (sec == 1 || sec == 2 || sec == 3) {
      const int n2 = ((bar - 2) / 2) % 4;
      const std::vector<Note>* ph = nullptr;
      if (bar % 2 == 0) ph = sec == 2 ? (n2 % 2 ? &pD : &pC) : (n2 % 2 ? &pB : &pA);
      if (ph)
        for (const Note& n : *ph) {
          int p = n.pitch;
          float len = std::max(0.2f, n.len * float(beat / SR) * 0.9f);
          bus.Mix(v.Get(v.lead, p * 100 + int(n.len * 8), [p, len] { return Lead(Hz(p), len); }), t0 + n.beat * beat,
                  sec == 3 ? 0.22f : 0.17f);
        }
    }
    // The turn-round: marimba runs up the scale, then the loop starts over.
    if (sec == 4) {
      for (int e = 0; e < 8; ++e) {
        int p = 72 + kMajor[size_t(e % 7)] + (e == 7 ? 12 : 0);
        bus.Mix(v.Get(v.marimba, p, [p] { return Marimba(Hz(p)); }), t0 + e * beat / 2, 0.22f);
      }
    }
  }
  return Master(bus.b, 0.2f);
}

Buf BossTrack() {
  Song song{140, 40};
  const double beat = song.beatSamples();
  Loop bus(song.samples());
  Voices v;
  // Am - F - G - E, twice, then Dm - Am - E - E.
  const Chord prog[8] = {{33, {64, 69, 72}}, {29, {65, 69, 72}}, {31, {62, 67, 71}}, {28, {64, 68, 71}},
                         {33, {64, 69, 72}}, {29, {65, 69, 72}}, {26, {62, 65, 69}}, {28, {64, 68, 71}}};
  Rng rng("music_boss");
  Buf kick = Kick(), snare = Snare(), hat = Hat(0.015f), tomHi = Tom(160), tomLo = Tom(100);
  const Rhythm rA{{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {1.5f, 0.5f}, {2, 1}, {3, 1},
                  {4, 0.5f}, {4.5f, 0.5f}, {5, 0.5f}, {5.5f, 0.5f}, {6, 2}};
  const Rhythm rB{{0, 1.5f}, {1.5f, 0.5f}, {2, 1}, {3, 0.5f}, {3.5f, 0.5f}, {4, 1}, {5, 1}, {6, 1}, {7, 1}};
  int last = 76;
  auto pA = Phrase(rng, kMinor, prog[0], prog[1], 69, 88, last, rA);
  auto pB = Phrase(rng, kMinor, prog[2], prog[3], 69, 88, last, rB);
  auto pC = Phrase(rng, kMinor, prog[6], prog[7], 69, 88, last, rB);
  // 4 bars of drums and pad, then 32 with the lead, then 4 of toms that lead back to the top.
  for (int bar = 0; bar < song.bars; ++bar) {
    const bool intro = bar < 4, outro = bar >= 36;
    const Chord& c = prog[bar % 8];
    const double t0 = bar * 4 * beat;
    std::vector<float> freqs;
    for (int t : c.tones) freqs.push_back(Hz(t - 12));
    const float padLen = float(8 * beat / SR) + 0.2f;
    if (bar % 2 == 0) bus.Mix(v.Get(v.pad, bar % 8, [&] { return Pad(freqs, padLen); }), t0, 0.045f);
    // Kick on every beat plus the "and" of four; snare on two and four; hats in sixteenths.
    for (int q = 0; q < 4; ++q) bus.Mix(kick, t0 + q * beat, 0.62f);
    bus.Mix(kick, t0 + 3.5 * beat, 0.4f);
    if (!outro) {
      bus.Mix(snare, t0 + 1 * beat, 0.45f);
      bus.Mix(snare, t0 + 3 * beat, 0.45f);
    } else {
      for (int s = 0; s < 8; ++s) bus.Mix(s % 2 ? tomLo : tomHi, t0 + (2 + s * 0.25) * beat, 0.3f + 0.02f * float(s));
    }
    for (int s = 0; s < 16; ++s) bus.Mix(hat, t0 + s * beat / 4, s % 4 == 2 ? 0.1f : 0.055f);
    // The driving bass: sixteenths on the root with a jump on the last one.
    for (int s = 0; s < 16; ++s) {
      int p = c.root + (s == 15 ? 12 : s == 7 ? 7 : 0) + 12;
      bus.Mix(v.Get(v.bass, p * 10 + 2, [p] { return Bass(Hz(p), 0.1f, true); }), t0 + s * beat / 4,
              s % 4 == 0 ? 0.34f : 0.24f);
    }
    // Brass stabs on the one and the "and" of two.
    if (!intro) {
      std::vector<float> stab;
      for (int t : c.tones) stab.push_back(Hz(t));
      const Buf& s = v.Get(v.stab, bar % 8, [&] { return Stab(stab, 0.16f); });
      bus.Mix(s, t0, 0.07f);
      bus.Mix(s, t0 + 1.5 * beat, 0.06f);
    }
    // The lead, brighter than the stage's.
    if (!intro && !outro && bar % 2 == 0) {
      int k = ((bar - 4) / 2) % 4;
      const std::vector<Note>& ph = k == 3 ? pC : (k % 2 ? pB : pA);
      for (const Note& n : ph) {
        int p = n.pitch + ((bar - 4) >= 16 ? 12 : 0);
        float len = std::max(0.15f, n.len * float(beat / SR) * 0.85f);
        bus.Mix(v.Get(v.lead, p * 100 + int(n.len * 8), [p, len] { return Lead(Hz(p), len, 1.3f); }),
                t0 + n.beat * beat, 0.15f);
      }
    }
  }
  return Master(bus.b, 0.16f);
}

}  // namespace

void AddMusicJobs(std::vector<Job>& jobs) {
  auto one = [&](const std::string& name, Buf (*make)()) {
    std::string rel = "sound/" + name + ".wav";
    jobs.push_back({rel, [rel, make](Out& out) { out.Wav(rel, make()); }});
  };
  one("music_boss", BossTrack);
  one("music_stage", StageTrack);
  one("music_home", HomeTrack);
}

}  // namespace ag
