// Sound effects, synthesised: 16-bit mono WAV at 44.1 kHz.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Dsp.h"

namespace ag {

namespace {

using namespace dsp;

// Money and LdJackpot both ring their coins with these two lists, so one edit changes both sounds.
// The ratios are not whole numbers, which gives a metallic clink instead of a musical tone. Each
// call adds a third list with three entries, so keep all three lists the same length.
const std::vector<float> kCoinRatios{1, 2.76f, 5.4f}, kCoinGains{1, 0.45f, 0.2f};

// ---------------------------------------------------------------- the effects

Buf Throw() {
  // The noise and the random values in an effect come from one generator in call order, so a new
  // draw in the middle changes the ones after it.
  Rng rng("throw");
  Buf b = Noise(0.3f, rng);
  // The band climbs from 700 to 3100 Hz in the first 0.1 s, then sinks to 2100 by 0.3. Both
  // branches give 3100 at t = 0.1, so the sweep has no jump there.
  Bandpass(b, [](float t) { return t < 0.1f ? 700 + 24000 * t : 3100 - 5000 * (t - 0.1f); }, 1.4f);
  Gain(b, [](float t) {
    float x = t / 0.3f;
    // Raising x to 0.7 moves the loudest point forward, from the middle to about 0.11 s, close to
    // where the band peaks. The sine is zero at both ends, and squaring it softens the start and
    // the finish.
    return std::pow(std::sin(kPi * std::pow(x, 0.7f)), 2.0f);
  });
  return Finish(b, 0.002f, 0.03f, 0.8f);
}

Buf WoodHit() {
  Rng rng("wood_hit");
  Buf b = Make(0.32f);
  Add(b, Tone(0.3f, 170, 70, 0.06f, 0.001f, 0.05f), 0, 1.0f);
  Buf knock = Noise(0.15f, rng);
  Bandpass(knock, [](float) { return 950.f; }, 3);
  Lowpass(knock, [](float) { return 3000.f; });
  Gain(knock, [](float t) { return Env(t, 0.0005f, 0.03f); });
  Add(b, knock, 0, 2.2f);
  Add(b, Tone(0.2f, 420, 410, 0.1f, 0.001f, 0.045f), 0, 0.45f);
  Add(b, Tone(0.15f, 1180, 1150, 0.1f, 0.0005f, 0.022f), 0, 0.3f);
  Buf click = Noise(0.006f, rng);
  Highpass(click, 3000);
  Add(b, click, 0, 0.6f);
  return Finish(b);
}

Buf LastHit() {
  Rng rng("last_hit");
  Buf b = Make(0.9f);
  Add(b, Tone(0.5f, 140, 48, 0.12f, 0.001f, 0.1f), 0, 1.0f);
  Buf knock = Noise(0.2f, rng);
  Bandpass(knock, [](float) { return 700.f; }, 2);
  Gain(knock, [](float t) { return Env(t, 0.0005f, 0.05f); });
  Add(b, knock, 0, 2.0f);
  // Each splinter gets its own pitch, loudness and a start between 0.01 and 0.17 s, so they
  // scatter just behind the blow. The filter lambda copies f because the pitch stays fixed within
  // a grain.
  for (int i = 0; i < 14; ++i) {  // splinters cracking off
    Buf grain = Noise(0.03f, rng);
    float f = rng.Uniform(1400, 3200);
    Bandpass(grain, [f](float) { return f; }, 4);
    Gain(grain, [](float t) { return Env(t, 0.0005f, 0.008f); });
    Add(b, grain, 0.01f + rng.Uniform(0, 0.16f), rng.Uniform(0.5f, 1.3f));
  }
  Add(b, Bell(0.7f, 1568, {1, 2, 3.01f}, {1, 0.35f, 0.15f}, {0.28f, 0.18f, 0.1f}), 0.03f, 0.35f);
  Reverb(b, 0.25f);
  return Finish(b);
}

Buf KnifeClash() {
  Rng rng("knife_clash");
  Buf b = Make(0.6f);
  Add(b, Bell(0.6f, 1850, {1, 1.47f, 2.09f, 2.56f, 3.18f, 4.1f}, {1, 0.7f, 0.5f, 0.4f, 0.3f, 0.2f},
              {0.32f, 0.24f, 0.18f, 0.13f, 0.09f, 0.06f}, 3.5f),
      0);
  Buf hit = Noise(0.012f, rng);
  Highpass(hit, 4000);
  Gain(hit, [](float t) { return Env(t, 0, 0.003f); });
  Add(b, hit, 0, 1.5f);
  Reverb(b, 0.18f);
  return Finish(b, 0.0005f);
}

// A knife into a boss: a heavier, harder thock than wood, with a short metallic ring, so a boss
// sounds like something tougher than the plain targets.
Buf BossHit() {
  Rng rng("boss_hit");
  Buf b = Make(0.45f);
  Add(b, Tone(0.4f, 120, 52, 0.08f, 0.001f, 0.08f), 0, 1.0f);
  Buf knock = Noise(0.18f, rng);
  Bandpass(knock, [](float) { return 620.f; }, 2.5f);
  Gain(knock, [](float t) { return Env(t, 0.0005f, 0.035f); });
  Add(b, knock, 0, 2.0f);
  Add(b, Bell(0.4f, 930, {1, 1.52f, 2.31f}, {1, 0.5f, 0.3f}, {0.12f, 0.08f, 0.05f}), 0.002f, 0.35f);
  Buf click = Noise(0.008f, rng);
  Highpass(click, 2500);
  Add(b, click, 0, 0.7f);
  Reverb(b, 0.12f);
  return Finish(b);
}

Buf AppleHit() {
  Rng rng("apple_hit");
  Buf b = Make(0.32f);
  Buf squish = Noise(0.25f, rng);
  // Filtering twice cuts the highs more steeply than one pass. The cutoff falls from 2200 to 950
  // Hz over the 0.25 s of noise; a buffer longer than 0.44 s would drive it below zero.
  for (int pass = 0; pass < 2; ++pass) Lowpass(squish, [](float t) { return 2200 - 5000 * t; });
  // The 34 Hz wobble moves the level between 0.2 and 1.0, so it gives a wet flutter without
  // silencing the noise or flipping its sign.
  Gain(squish, [](float t) { return Env(t, 0.002f, 0.06f) * (0.6f + 0.4f * std::sin(kTwoPi * 34 * t)); });
  Add(b, squish, 0, 1.4f);
  Add(b, Tone(0.2f, 520, 170, 0.07f, 0.002f, 0.05f), 0.005f, 0.8f);
  Buf crunch = Noise(0.05f, rng);
  Highpass(crunch, 2500);
  Gain(crunch, [](float t) { return Env(t, 0, 0.012f); });
  Add(b, crunch, 0, 0.7f);
  return Finish(b);
}

Buf Bomb() {
  Rng rng("bomb");
  Buf b = Make(1.5f);
  Add(b, Tone(1.2f, 75, 32, 0.4f, 0.002f, 0.35f), 0, 1.0f);
  Buf blast = Noise(1.4f, rng);
  // The cutoff starts at 3400 Hz, is near 1377 after 0.18 s and settles towards 200, so the bright
  // burst turns into a rumble.
  Lowpass(blast, [](float t) { return 200 + 3200 * std::exp(-t / 0.18f); });
  Gain(blast, [](float t) { return Env(t, 0.003f, 0.32f); });
  Add(b, blast, 0, 2.2f);
  for (int i = 0; i < 30; ++i) {  // debris crackle
    Buf c = Noise(0.01f, rng);
    Highpass(c, 1500);
    Gain(c, [](float t) { return Env(t, 0, 0.003f); });
    // Squaring the draw crowds the crackles towards the start: a draw of 0.5 lands at 0.25 s, not
    // 0.45. The latest is 0.85 s, so the factor 1 - at below stays positive and late debris is
    // quieter.
    float at = 0.05f + std::pow(rng.Uniform(0, 1), 2.0f) * 0.8f;
    Add(b, c, at, rng.Uniform(0.1f, 0.4f) * (1 - at));
  }
  Reverb(b, 0.3f, 0.8f);
  return Finish(b, 0.001f, 0.1f);
}

Buf Freeze() {
  Rng rng("freeze");
  Buf b = Make(1.0f);
  for (int i = 0; i < 22; ++i) {
    // The power of 1.6 bunches the chimes early; a draw of 0.5 gives about 0.2 s. The last can
    // start at 0.6 s and lasts 0.3, which still fits the one-second buffer.
    float at = std::pow(rng.Uniform(0, 1), 1.6f) * 0.6f;
    float f = rng.Uniform(2200, 5200);
    Add(b, Bell(0.3f, f, {1, 2.4f}, {1, 0.3f}, {rng.Uniform(0.04f, 0.12f), 0.04f}), at, 0.35f * (1 - at));
  }
  Buf hiss = Noise(0.8f, rng);
  Highpass(hiss, 5000);
  Gain(hiss, [](float t) { return Env(t, 0.08f, 0.2f); });
  Add(b, hiss, 0, 0.25f);
  Add(b, Tone(0.8f, 880, 1760, 0.5f, 0.05f, 0.25f), 0, 0.25f);
  Reverb(b, 0.35f);
  return Finish(b, 0.002f, 0.1f);
}

Buf Hp() {
  Buf b = Make(0.9f);
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  // The notes start 80 ms apart and ring over one another. The fourth starts at 0.24 s and ends at
  // 0.84, inside the 0.9 s buffer.
  for (int i = 0; i < 4; ++i) Add(b, Bell(0.6f, notes[i], {1, 2, 3}, {1, 0.3f, 0.1f}, {0.25f, 0.15f, 0.08f}), i * 0.08f, 0.6f);
  Reverb(b, 0.3f);
  return Finish(b, 0.002f, 0.08f);
}

Buf Shake() {
  Rng rng("shake");
  Buf b = Make(0.7f);
  for (int i = 0; i < 12; ++i) {
    // Even strikes sit near 3100 Hz and odd ones near 2600, each up to 3% off, which makes a
    // rattle. The level falls with i, from 0.5 to about 0.11 at the twelfth strike.
    float f = (i % 2 ? 2600.f : 3100.f) * rng.Uniform(0.97f, 1.03f);
    Add(b, Bell(0.08f, f, {1, 1.5f, 2.3f}, {1, 0.5f, 0.3f}, {0.025f, 0.02f, 0.015f}), i * 0.042f, 0.5f * (1 - i / 14.f));
  }
  Buf wobble = Make(0.6f);
  double phase = 0;
  for (size_t i = 0; i < wobble.size(); ++i) {
    float t = float(i) / SR;
    // The pitch swings between 100 and 180 Hz nine times a second. Adding up the phase sample by
    // sample keeps the wave continuous; computing sin(frequency * t) directly would bend the pitch
    // further and further as t grows.
    phase += kTwoPi * (140 + 40 * std::sin(kTwoPi * 9 * t)) / SR;
    wobble[i] = float(std::sin(phase)) * Env(t, 0.02f, 0.25f);
  }
  Add(b, wobble, 0, 0.5f);
  return Finish(b, 0.002f, 0.05f);
}

Buf Money() {
  Rng rng("money");
  Buf b = Make(0.7f);
  Buf cha = Noise(0.08f, rng);
  Highpass(cha, 3000);
  Gain(cha, [](float t) { return Env(t, 0.001f, 0.03f); });
  Add(b, cha, 0, 0.6f);
  Add(b, Bell(0.6f, 1975.5f, kCoinRatios, kCoinGains, {0.3f, 0.12f, 0.06f}), 0.05f, 0.6f);
  Add(b, Bell(0.55f, 2637.0f, kCoinRatios, kCoinGains, {0.35f, 0.14f, 0.07f}), 0.13f, 0.7f);
  Reverb(b, 0.2f);
  return Finish(b, 0.001f, 0.06f);
}

// Exactly one second with the tick at its start, so it loops seamlessly as a once-a-second clock.
Buf CountdownTick() {
  Rng rng("tick");
  // The length is given in samples, and SR samples are one second. The ticks are over by 0.12 s,
  // so silence fills the rest and the loop point falls in it.
  Buf b(SR, 0.0f);
  Add(b, Tone(0.1f, 1800, 1750, 0.05f, 0.0003f, 0.012f), 0, 1.0f);
  Add(b, Tone(0.12f, 900, 880, 0.05f, 0.0003f, 0.02f), 0, 0.6f);
  Buf click = Noise(0.003f, rng);
  Highpass(click, 3000);
  Add(b, click, 0, 0.4f);
  return Finish(b, 0.0003f, 0.001f, 0.8f);
}

// The tone starts an octave above f0 and drops to it, and the noise is mixed straight into the
// tone's buffer as the stroke of the stick. The result is returned without Finish because callers
// mix it into a larger sound and finish that.
Buf Drum(float f0, float tau) {
  Rng rng("drum");
  Buf d = Tone(0.6f, f0 * 2, f0, 0.05f, 0.001f, tau);
  Buf n = Noise(0.1f, rng);
  Lowpass(n, [](float) { return 1500.f; });
  Gain(n, [](float t) { return Env(t, 0, 0.02f); });
  Add(d, n, 0, 0.6f);
  return d;
}

Buf BossStart() {
  Rng rng("boss_start");
  Buf b = Make(1.8f);
  Add(b, Drum(55, 0.12f), 0, 0.9f);
  Add(b, Drum(55, 0.12f), 0.2f, 0.9f);
  // The third stroke is lower, longer and louder than the first two, and the voices and the swell
  // below share its start of 0.42 s. Move them together.
  Add(b, Drum(45, 0.3f), 0.42f, 1.2f);
  for (float f : {110.0f, 164.81f, 220.0f}) {
    Buf v = Voice(1.3f, f, false, 0.04f, 0.5f, 5, 0.004f);
    Lowpass(v, [](float t) { return 600 + 1800 * std::exp(-t / 0.4f); });
    Add(b, v, 0.42f, 0.28f);
  }
  Buf swell = Noise(1.2f, rng);
  Highpass(swell, 3500);
  Gain(swell, [](float t) { return Env(t, 0.05f, 0.4f); });
  Add(b, swell, 0.42f, 0.2f);
  Reverb(b, 0.3f, 0.8f);
  return Finish(b, 0.001f, 0.15f);
}

Buf BossEnd() {
  Buf b = Make(1.7f);
  const float run[] = {392.0f, 523.25f, 659.25f};
  // Each note lasts 0.12 s but starts 0.1 s after the one before, so they overlap slightly, and
  // the chord below enters at 0.3 s, where a fourth note would come.
  for (int i = 0; i < 3; ++i) {
    Buf v = Voice(0.12f, run[i], true, 0.005f, 0.03f);
    Lowpass(v, [](float) { return 3500.f; });
    Add(b, v, i * 0.1f, 0.35f);
  }
  for (float f : {523.25f, 659.25f, 783.99f, 1046.5f}) {
    Buf v = Voice(1.2f, f, true, 0.01f, 0.6f, 5.5f, 0.003f);
    Lowpass(v, [](float t) { return 1500 + 2500 * std::exp(-t / 0.3f); });
    Add(b, v, 0.3f, 0.16f);
    Add(b, Bell(1.0f, f * 2, {1, 2}, {1, 0.3f}, {0.3f, 0.15f}), 0.3f, 0.12f);
  }
  Reverb(b, 0.35f);
  return Finish(b, 0.002f, 0.2f);
}

Buf ButtonClick() {
  Rng rng("click");
  Buf b = Make(0.09f);
  Add(b, Tone(0.09f, 1200, 600, 0.03f, 0.0005f, 0.015f), 0, 1);
  Buf c = Noise(0.002f, rng);
  Highpass(c, 2000);
  Add(b, c, 0, 0.3f);
  return Finish(b, 0.0005f, 0.01f, 0.75f);
}

Buf Unlock() {
  Rng rng("unlock");
  Buf b = Make(1.1f);
  const float notes[] = {659.25f, 830.61f, 987.77f, 1318.5f, 1661.2f};
  for (int i = 0; i < 5; ++i) Add(b, Bell(0.7f, notes[i], {1, 2, 3}, {1, 0.35f, 0.12f}, {0.3f, 0.16f, 0.08f}), i * 0.055f, 0.5f);
  // The sparkles start between 0.25 and 0.65 s, after the fifth note has begun at 0.22.
  for (int i = 0; i < 12; ++i)
    Add(b, Bell(0.2f, rng.Uniform(3000, 6000), {1}, {1}, {0.05f}), 0.25f + rng.Uniform(0, 0.4f), 0.12f);
  Reverb(b, 0.35f);
  return Finish(b, 0.002f, 0.15f);
}

Buf GameOver() {
  Buf b = Make(1.8f);
  const float notes[] = {392.0f, 369.99f, 349.23f, 329.63f};
  for (int i = 0; i < 4; ++i) {
    // The first three notes are short and the last one is held. In the filter below, the sine
    // opens the band from 500 to 1900 Hz and closes it again within 80% of len; the min then holds
    // it at 500, where otherwise it would fall below zero by the note's end.
    float len = i < 3 ? 0.3f : 0.85f;
    Buf v = Voice(len, notes[i], false, 0.02f, i < 3 ? 0.06f : 0.4f, i < 3 ? 0 : 5.0f, 0.012f);
    // A muted trumpet's "wah": the filter opens as each note starts.
    Bandpass(v, [len](float t) { return 500 + 1400 * std::sin(kPi * std::min(1.0f, t / (len * 0.8f))); }, 1.2f);
    Add(b, v, i * 0.32f, 0.8f);
  }
  Reverb(b, 0.25f);
  return Finish(b, 0.002f, 0.2f);
}

// Lucky draw. The slot lever: a clunk, then the reels' rattle gathering speed.
Buf LdSlot() {
  Rng rng("ld_slot");
  Buf b = Make(0.9f);
  Add(b, Drum(90, 0.05f), 0, 0.7f);
  for (int i = 0; i < 14; ++i) {
    Buf c = Noise(0.012f, rng);
    Bandpass(c, [](float) { return 2400.f; }, 3);
    Gain(c, [](float t) { return Env(t, 0.0005f, 0.004f); });
    // The gap between clicks shrinks from about 53 ms to 14 ms, with the last click near 0.52 s.
    // The formula turns back after i = 17, so a longer loop needs a smaller factor than 0.03.
    Add(b, c, 0.08f + 0.055f * float(i) * (1 - 0.03f * float(i)), 0.5f);
  }
  return Finish(b, 0.001f, 0.08f);
}

// The top prize: a bright fanfare over a rain of coins.
Buf LdJackpot() {
  Rng rng("ld_jackpot");
  Buf b = Make(2.2f);
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f, 783.99f, 1046.5f};
  const float at[] = {0, 0.12f, 0.24f, 0.36f, 0.6f, 0.72f};
  // notes and at are read by the same index, so they must stay equally long. The last note gets
  // the long, sustained settings.
  for (int i = 0; i < 6; ++i) {
    Buf v = Voice(i == 5 ? 0.9f : 0.2f, notes[i], false, 0.01f, i == 5 ? 0.5f : 0.08f, i == 5 ? 5.0f : 0, 0.01f);
    Add(b, v, at[i], 0.55f);
  }
  for (int i = 0; i < 18; ++i)
    Add(b, Bell(0.4f, rng.Uniform(1800, 3200), kCoinRatios, kCoinGains, {0.2f, 0.1f, 0.05f}), 0.4f + rng.Uniform(0, 1.2f),
        0.22f);
  Reverb(b, 0.3f);
  return Finish(b, 0.002f, 0.25f);
}

// An ordinary prize: two chimes up.
Buf LdWin() {
  Buf b = Make(0.9f);
  Add(b, Bell(0.6f, 1318.5f, {1, 2, 3}, {1, 0.3f, 0.1f}, {0.25f, 0.12f, 0.06f}), 0, 0.6f);
  Add(b, Bell(0.7f, 1760.0f, {1, 2, 3}, {1, 0.3f, 0.1f}, {0.3f, 0.14f, 0.07f}), 0.12f, 0.6f);
  Reverb(b, 0.25f);
  return Finish(b, 0.001f, 0.12f);
}

// The wheel is pushed: a whoosh rising.
Buf LdSpinStart() {
  Rng rng("ld_spin_start");
  Buf b = Noise(0.35f, rng);
  Bandpass(b, [](float t) { return 600 + 3000 * t / 0.35f; }, 1.5f);
  Gain(b, [](float t) { return std::sin(kPi * std::min(1.f, t / 0.35f)) * 0.7f; });
  return Finish(b, 0.01f, 0.05f);
}

// The wheel turning: pegs ticking past the pointer, slowing over five seconds.
Buf LdSpin() {
  Rng rng("ld_spin");
  Buf b = Make(5.0f);
  // Each gap is 3.5% longer than the one before, from 45 ms up to about 0.2 s. That makes 46
  // ticks, the last near 4.76 s, which leaves it room to end within the five seconds.
  float t = 0, gap = 0.045f;
  while (t < 4.8f) {
    Add(b, Tone(0.03f, 2200, 1900, 0.01f, 0.0003f, 0.006f), t, 0.45f);
    Buf c = Noise(0.004f, rng);
    Highpass(c, 3000);
    Add(b, c, t, 0.25f);
    t += gap;
    gap *= 1.035f;
  }
  return Finish(b, 0.0005f, 0.05f, 0.8f);
}

// The wheel stops: a last tick and a soft thud.
Buf LdSpinStop() {
  Buf b = Make(0.4f);
  Add(b, Tone(0.05f, 2000, 1800, 0.01f, 0.0003f, 0.01f), 0, 0.5f);
  Add(b, Drum(70, 0.06f), 0.02f, 0.6f);
  return Finish(b, 0.0005f, 0.06f);
}

// A scratch card slides open: a paper swish and a pop.
Buf LdCardPop() {
  Rng rng("ld_card_pop");
  Buf b = Make(0.45f);
  Buf n = Noise(0.25f, rng);
  Bandpass(n, [](float t) { return 1500 + 4000 * t; }, 1.2f);
  Gain(n, [](float t) { return std::sin(kPi * std::min(1.f, t / 0.25f)) * 0.5f; });
  Add(b, n, 0, 1);
  // The pop enters at 0.2 s, when the swish has passed its peak at 0.125 s and is fading out.
  Add(b, Tone(0.12f, 500, 900, 0.04f, 0.001f, 0.04f), 0.2f, 0.6f);
  return Finish(b, 0.001f, 0.05f);
}

}  // namespace

// Appends one job per effect and synthesises nothing yet: the maker runs when the job is called,
// and its buffer goes straight to out.Wav. To add an effect, write a maker without parameters and
// register it here; Drum takes arguments, so it can't be registered directly.
void AddSoundJobs(std::vector<Job>& jobs) {
  auto one = [&](const std::string& name, Buf (*make)()) {
    std::string rel = "sound/" + name + ".wav";
    // rel and make are copied into the job because it outlives this call, while jobs is captured
    // by reference just for the push. The same rel names the job and the file.
    jobs.push_back({rel, [rel, make](Out& out) { out.Wav(rel, make()); }});
  };
  one("throw", Throw);
  one("wood_hit", WoodHit);
  one("last_hit", LastHit);
  one("knife_clash", KnifeClash);
  one("boss_hit", BossHit);
  one("apple_hit", AppleHit);
  one("bomb", Bomb);
  one("freeze", Freeze);
  one("hp", Hp);
  one("shake", Shake);
  one("money", Money);
  one("countdown_tick", CountdownTick);
  one("boss_start", BossStart);
  one("boss_end", BossEnd);
  one("button_click", ButtonClick);
  one("unlock", Unlock);
  one("game_over", GameOver);
  one("ld_slot", LdSlot);
  one("ld_jackpot", LdJackpot);
  one("ld_win", LdWin);
  one("ld_spin_start", LdSpinStart);
  one("ld_spin", LdSpin);
  one("ld_spin_stop", LdSpinStop);
  one("ld_card_pop", LdCardPop);
}

}  // namespace ag
