#pragma once
// The sound generator's building blocks: buffers of mono samples at 44.1 kHz, oscillators,
// envelopes, filters and a small room. Shared by the effects and the music.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tools/assetgen/Raster.h"

namespace ag {
namespace dsp {

constexpr int SR = 44100;
constexpr float kTwoPi = 2 * kPi;

using Buf = std::vector<float>;

inline Buf Make(float seconds) { return Buf(size_t(seconds * SR), 0.0f); }

inline float Env(float t, float attack, float tau) {
  if (t < 0) return 0;
  float a = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
  return a * std::exp(-t / tau);
}

// Adds `src` into `dst` starting at `at` seconds, scaled by `gain`. The last 5 ms of `src` fade
// out, so a layer that has not fully decayed does not end in a click.
inline void Add(Buf& dst, const Buf& src, float at, float gain = 1) {
  size_t off = size_t(std::max(0.0f, at) * SR);
  size_t fade = std::min(src.size(), size_t(0.005f * SR));
  for (size_t i = 0; i < src.size() && off + i < dst.size(); ++i) {
    size_t left = src.size() - i;
    float g = left < fade ? gain * float(left) / float(fade) : gain;
    dst[off + i] += src[i] * g;
  }
}

// A decaying sine whose pitch glides exponentially from f0 to f1 over `glide` seconds.
inline Buf Tone(float seconds, float f0, float f1, float glide, float attack, float tau) {
  Buf b = Make(seconds);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = float(i) / SR;
    float k = std::min(1.0f, t / std::max(glide, 1e-4f));
    float f = f0 * std::pow(f1 / f0, k);
    phase += kTwoPi * f / SR;
    b[i] = float(std::sin(phase)) * Env(t, attack, tau);
  }
  return b;
}

// A struck metal or glass object: inharmonic partials, each with its own decay.
inline Buf Bell(float seconds, float f, const std::vector<float>& ratios, const std::vector<float>& gains,
         const std::vector<float>& taus, float detune = 0) {
  Buf b = Make(seconds);
  for (size_t p = 0; p < ratios.size(); ++p)
    for (int pair = 0; pair < (detune > 0 ? 2 : 1); ++pair) {
      float fp = f * ratios[p] + pair * detune;
      if (fp > SR * 0.45f) continue;
      for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / SR;
        b[i] += gains[p] * float(std::sin(kTwoPi * fp * t)) * Env(t, 0.001f, taus[p]) * (detune > 0 ? 0.5f : 1.0f);
      }
    }
  return b;
}

inline Buf Noise(float seconds, Rng& rng) {
  Buf b = Make(seconds);
  for (auto& s : b) s = rng.Uniform(-1, 1);
  return b;
}

inline void Gain(Buf& b, const std::function<float(float)>& env) {
  for (size_t i = 0; i < b.size(); ++i) b[i] *= env(float(i) / SR);
}

inline void Lowpass(Buf& b, const std::function<float(float)>& cutoff) {
  float y = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float a = 1 - std::exp(-kTwoPi * cutoff(float(i) / SR) / SR);
    y += a * (b[i] - y);
    b[i] = y;
  }
}

inline void Highpass(Buf& b, float cutoff) {
  float a = 1 - std::exp(-kTwoPi * cutoff / SR), low = 0;
  for (auto& s : b) {
    low += a * (s - low);
    s -= low;
  }
}

// Band-pass (constant peak gain) whose centre may move over time.
inline void Bandpass(Buf& b, const std::function<float(float)>& centre, float q) {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float w = kTwoPi * Clamp(centre(float(i) / SR), 20, SR * 0.45f) / SR;
    float alpha = std::sin(w) / (2 * q), cw = std::cos(w);
    float a0 = 1 + alpha;
    float b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
    float x = b[i];
    float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    b[i] = y;
  }
}

// A small room: four damped combs into two all-passes, mixed in at `wet`.
inline void Reverb(Buf& b, float wet, float feedback = 0.78f) {
  const int combs[] = {1116, 1188, 1277, 1356}, alls[] = {556, 441};
  Buf out(b.size(), 0.0f);
  for (int d : combs) {
    Buf line(size_t(d), 0.0f);
    float damp = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      float& slot = line[i % size_t(d)];
      float y = slot;
      damp = y * 0.6f + damp * 0.4f;
      slot = b[i] * 0.25f + damp * feedback;
      out[i] += y;
    }
  }
  for (int d : alls) {
    Buf line(size_t(d), 0.0f);
    for (size_t i = 0; i < out.size(); ++i) {
      float& slot = line[i % size_t(d)];
      float y = slot - out[i] * 0.5f;
      slot = out[i] + slot * 0.5f;
      out[i] = y;
    }
  }
  for (size_t i = 0; i < b.size(); ++i) b[i] = b[i] * (1 - wet * 0.5f) + out[i] * wet;
}

// No DC, peak at -1 dBFS, and short fades so nothing clicks.
inline Buf Finish(Buf b, float fadeIn = 0.002f, float fadeOut = 0.02f, float peak = 0.89f) {
  Highpass(b, 15);
  float m = 0;
  for (float s : b) m = std::max(m, std::fabs(s));
  if (m > 0)
    for (auto& s : b) s *= peak / m;
  size_t fi = size_t(fadeIn * SR), fo = std::min(b.size(), size_t(fadeOut * SR));
  for (size_t i = 0; i < fi && i < b.size(); ++i) b[i] *= float(i) / fi;
  for (size_t i = 0; i < fo; ++i) b[b.size() - 1 - i] *= float(i) / fo;
  return b;
}

// Band-limited saw or square (odd harmonics) with vibrato.
inline Buf Voice(float seconds, float f, bool square, float attack, float release, float vibHz = 0, float vibDepth = 0) {
  Buf b = Make(seconds);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = float(i) / SR;
    float fv = f * (1 + vibDepth * std::sin(kTwoPi * vibHz * t));
    phase += kTwoPi * fv / SR;
    float v = 0;
    for (int k = 1; k * fv < SR * 0.4f && k < 40; k += square ? 2 : 1) v += float(std::sin(phase * k)) / k;
    float env = std::min(1.0f, t / attack) * std::min(1.0f, (seconds - t) / release);
    b[i] = v * env;
  }
  return b;
}

}  // namespace dsp
}  // namespace ag
