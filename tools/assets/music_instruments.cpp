// The module's instruments, synthesised from oscillators, noise and
// envelopes. Nothing is sampled: every byte comes from the formulas below and
// one fixed-seed noise generator, so the output is the same on every build.
//
// Pitched instruments are single loops whose pitch comes from the number of
// samples per cycle: a 32-sample cycle sounds middle C at C-2, a 128-sample
// cycle (the bass) two octaves lower. Drums are played at C-3, about
// 16.6 kHz, and are rendered at that rate.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/assets/music.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double DrumRate = 16574.0;  // playback rate of C-3 (period 214)
constexpr double ToneRate = 8287.0;   // playback rate of C-2 (period 428)

using Wave = std::vector<double>;

// xorshift32 with a fixed seed: white noise in -1..1.
struct NoiseSource {
  uint32_t State = 0x2545F491u;
  double Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return static_cast<double>(State) / 2147483647.5 - 1.0;
  }
};

NoiseSource Noise;

size_t Samples(double seconds, double rate) { return static_cast<size_t>(seconds * rate); }

// Scales a wave so that its largest magnitude becomes `peak` (of 127) and
// rounds it to signed bytes; the length is padded to a whole word.
std::vector<int8_t> ToBytes(const Wave& wave, double peak) {
  double largest = 1e-9;
  for (double v : wave) largest = std::max(largest, std::fabs(v));
  std::vector<int8_t> out;
  out.reserve(wave.size() + 1);
  for (double v : wave) {
    double scaled = std::round(v / largest * peak);
    out.push_back(static_cast<int8_t>(std::clamp(scaled, -127.0, 127.0)));
  }
  if (out.size() % 2) out.push_back(0);
  return out;
}

// A one-shot sample starts with a silent word: some players repeat the first
// word of a sample that does not loop.
ModSample OneShot(const char* name, const Wave& wave, double peak, uint8_t volume) {
  ModSample s;
  s.Name = name;
  s.Data = {0, 0};
  std::vector<int8_t> body = ToBytes(wave, peak);
  s.Data.insert(s.Data.end(), body.begin(), body.end());
  s.Volume = volume;
  return s;
}

ModSample Looped(const char* name, const Wave& wave, double peak, uint8_t volume,
                 uint32_t loopStart, uint32_t loopLength) {
  ModSample s;
  s.Name = name;
  s.Data = ToBytes(wave, peak);
  s.Volume = volume;
  s.LoopStart = loopStart;
  s.LoopLength = loopLength;
  return s;
}

// One-pole filters over a whole wave.
Wave LowPass(const Wave& in, double cutoff, double rate) {
  double a = 1.0 - std::exp(-2.0 * Pi * cutoff / rate);
  Wave out(in.size());
  double y = 0.0;
  for (size_t i = 0; i < in.size(); ++i) out[i] = y += a * (in[i] - y);
  return out;
}

Wave HighPass(const Wave& in, double cutoff, double rate) {
  Wave low = LowPass(in, cutoff, rate);
  Wave out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = in[i] - low[i];
  return out;
}

Wave NoiseWave(size_t length) {
  Wave w(length);
  for (double& v : w) v = Noise.Next();
  return w;
}

// A sine whose frequency glides exponentially from `start` to `end` Hz.
Wave SweptSine(size_t length, double rate, double start, double end, double glide) {
  Wave w(length);
  double phase = 0.0;
  for (size_t i = 0; i < length; ++i) {
    double t = i / rate;
    w[i] = std::sin(phase);
    phase += 2.0 * Pi * (end + (start - end) * std::exp(-t / glide)) / rate;
  }
  return w;
}

void ApplyDecay(Wave& w, double rate, double attack, double decay) {
  for (size_t i = 0; i < w.size(); ++i) {
    double t = i / rate;
    double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    w[i] *= rise * std::exp(-t / decay);
  }
}

// Fades the last `seconds` of a one-shot to silence so it never ends on a
// click.
void FadeTail(Wave& w, double rate, double seconds) {
  size_t n = std::min(w.size(), Samples(seconds, rate));
  for (size_t i = 0; i < n; ++i) w[w.size() - 1 - i] *= static_cast<double>(i) / n;
}

Wave Mix(const Wave& a, double ga, const Wave& b, double gb) {
  Wave out(std::max(a.size(), b.size()), 0.0);
  for (size_t i = 0; i < a.size(); ++i) out[i] += ga * a[i];
  for (size_t i = 0; i < b.size(); ++i) out[i] += gb * b[i];
  return out;
}

// --- Drums -----------------------------------------------------------------

Wave KickWave() {
  size_t n = Samples(0.36, DrumRate);
  Wave body = SweptSine(n, DrumRate, 170.0, 47.0, 0.028);
  ApplyDecay(body, DrumRate, 0.0008, 0.17);
  Wave click = LowPass(NoiseWave(n), 3000.0, DrumRate);
  ApplyDecay(click, DrumRate, 0.0, 0.0025);
  Wave w = Mix(body, 1.0, click, 0.5);
  for (double& v : w) v = std::tanh(1.8 * v) / std::tanh(1.8);  // a little drive for punch
  FadeTail(w, DrumRate, 0.03);
  return w;
}

Wave SnareWave() {
  size_t n = Samples(0.30, DrumRate);
  Wave tone = SweptSine(n, DrumRate, 260.0, 185.0, 0.012);
  ApplyDecay(tone, DrumRate, 0.0005, 0.05);
  Wave rattle = HighPass(LowPass(NoiseWave(n), 7000.0, DrumRate), 900.0, DrumRate);
  ApplyDecay(rattle, DrumRate, 0.0005, 0.11);
  Wave w = Mix(tone, 0.55, rattle, 1.0);
  FadeTail(w, DrumRate, 0.04);
  return w;
}

Wave HatWave(double decay, double seconds) {
  size_t n = Samples(seconds, DrumRate);
  // Six detuned square oscillators ring through the noise for a metallic edge.
  static const double metal[6] = {317.0, 457.0, 539.0, 733.0, 871.0, 1051.0};
  Wave w = NoiseWave(n);
  for (size_t i = 0; i < n; ++i) {
    double t = i / DrumRate, m = 0.0;
    for (double f : metal) m += std::sin(2.0 * Pi * f * 3.1 * t) > 0 ? 1.0 : -1.0;
    w[i] = 0.7 * w[i] + 0.08 * m;
  }
  w = HighPass(HighPass(w, 5000.0, DrumRate), 3500.0, DrumRate);
  ApplyDecay(w, DrumRate, 0.0005, decay);
  FadeTail(w, DrumRate, std::min(0.05, seconds / 3));
  return w;
}

Wave CrashWave() {
  size_t n = Samples(1.6, DrumRate);
  Wave w = HighPass(LowPass(NoiseWave(n), 7500.0, DrumRate), 2200.0, DrumRate);
  for (size_t i = 0; i < n; ++i) {
    double t = i / DrumRate;
    w[i] *= 0.35 * std::exp(-t / 0.05) + 0.65 * std::exp(-t / 0.55);
  }
  FadeTail(w, DrumRate, 0.3);
  return w;
}

Wave TomWave() {
  size_t n = Samples(0.42, DrumRate);
  Wave body = SweptSine(n, DrumRate, 190.0, 118.0, 0.06);
  ApplyDecay(body, DrumRate, 0.0008, 0.16);
  Wave skin = LowPass(NoiseWave(n), 2500.0, DrumRate);
  ApplyDecay(skin, DrumRate, 0.0, 0.02);
  Wave w = Mix(body, 1.0, skin, 0.3);
  FadeTail(w, DrumRate, 0.05);
  return w;
}

Wave ClapWave() {
  size_t n = Samples(0.28, DrumRate);
  Wave noise = HighPass(LowPass(NoiseWave(n), 2600.0, DrumRate), 800.0, DrumRate);
  Wave w(n);
  for (size_t i = 0; i < n; ++i) {
    double t = i / DrumRate, env = 0.0;
    for (double start : {0.0, 0.010, 0.021}) {
      if (t >= start) env = std::max(env, std::exp(-(t - start) / 0.004));
    }
    if (t >= 0.030) env = std::max(env, 0.8 * std::exp(-(t - 0.030) / 0.08));
    w[i] = noise[i] * env;
  }
  FadeTail(w, DrumRate, 0.04);
  return w;
}

// --- Pitched instruments -----------------------------------------------------

// Adds one band-limited voice to `w`: `cycles` periods over every `period`
// samples (so the result repeats after `period` samples exactly), with
// harmonic k weighted by `spectrum(k)`. Harmonics above 0.45 of the sample
// rate are left out.
void AddVoice(Wave& w, double cycles, double period, double phase,
              const std::function<double(int)>& spectrum, double gain) {
  double step = cycles / period;  // cycles per sample
  int top = static_cast<int>(0.45 / step);
  for (int k = 1; k <= top; ++k) {
    double a = spectrum(k) * gain;
    if (a == 0.0) continue;
    for (size_t i = 0; i < w.size(); ++i)
      w[i] += a * std::sin(2.0 * Pi * (k * step * i + phase * k));
  }
}

// Saw spectrum softened by a gentle low-pass of order two around harmonic
// `corner`.
std::function<double(int)> SoftSaw(double corner) {
  return [corner](int k) { return 1.0 / k / (1.0 + (k / corner) * (k / corner)); };
}

// Bass: a saw and square blend whose brightness falls from a bright pluck to
// a round sustain in the first sixteen cycles, then one looped cycle.
ModSample BassSample() {
  constexpr int Cycle = 128, AttackCycles = 16;
  constexpr size_t Attack = Cycle * AttackCycles;
  Wave w(Attack + Cycle, 0.0);
  for (size_t i = 0; i < w.size(); ++i) {
    double x = std::min(1.0, static_cast<double>(i) / Attack);
    double fall = (1.0 - x) * (1.0 - x);
    double corner = 5.0 + 22.0 * fall;
    double level = 0.6 + 0.55 * fall;
    double v = 0.0;
    for (int k = 1; k <= 56; ++k) {
      double shape = (k % 2 ? 1.0 : 0.55) / k / (1.0 + std::pow(k / corner, 2.0));
      v += shape * std::sin(2.0 * Pi * k * static_cast<double>(i) / Cycle);
    }
    w[i] = level * v;
  }
  return Looped("bass", w, 124.0, 44, Attack, Cycle);
}

// Lead: three slightly detuned pulse voices over a 4096-sample loop (127,
// 128 and 129 cycles of 32 samples), which beat into a wide chorus.
ModSample LeadSample() {
  constexpr int Loop = 4096;
  Wave w(Loop, 0.0);
  auto pulse = [](int k) {
    double duty = 0.3;
    return std::fabs(std::sin(Pi * k * duty)) / k * (k % 2 ? 1.0 : 0.8);
  };
  AddVoice(w, 128, Loop, 0.0, pulse, 1.0);
  AddVoice(w, 129, Loop, 0.31, pulse, 0.6);
  AddVoice(w, 127, Loop, 0.67, pulse, 0.6);
  return Looped("lead", w, 124.0, 56, 0, Loop);
}

// Chord tones in equal temperament, as whole cycle counts over an 8192-sample
// loop whose root makes 256 cycles (a 32-sample cycle); the rounding keeps
// every interval within 3 cents.
Wave ChordLoop(bool minor, double corner, double detuneGain) {
  constexpr int Loop = 8192;
  const int intervals[4] = {0, minor ? 3 : 4, 7, 12};
  const double gains[4] = {1.0, 0.8, 0.8, 0.45};
  Wave w(Loop, 0.0);
  for (int v = 0; v < 4; ++v) {
    double cycles = std::round(256.0 * std::pow(2.0, intervals[v] / 12.0));
    AddVoice(w, cycles, Loop, 0.13 * v, SoftSaw(corner), gains[v]);
    AddVoice(w, cycles + 1, Loop, 0.41 + 0.17 * v, SoftSaw(corner), gains[v] * detuneGain);
  }
  return w;
}

// Pad: a soft detuned chord that swells in over the first quarter second and
// then loops.
ModSample PadSample(bool minor) {
  constexpr size_t Swell = 2048, Loop = 8192;
  Wave chord = ChordLoop(minor, 3.5, 0.9);
  Wave w(Swell + Loop);
  for (size_t i = 0; i < w.size(); ++i) {
    double rise = std::min(1.0, static_cast<double>(i) / Swell);
    w[i] = chord[i % Loop] * std::sin(0.5 * Pi * rise);
  }
  return Looped(minor ? "pad minor" : "pad major", w, 124.0, 40, Swell, Loop);
}

// Stab: the same chord brighter, struck and decaying.
ModSample StabSample(bool minor) {
  Wave chord = ChordLoop(minor, 9.0, 0.7);
  Wave w(Samples(0.6, ToneRate));
  for (size_t i = 0; i < w.size(); ++i) w[i] = chord[i % chord.size()];
  ApplyDecay(w, ToneRate, 0.002, 0.16);
  FadeTail(w, ToneRate, 0.05);
  return OneShot(minor ? "stab minor" : "stab major", w, 124.0, 48);
}

// Plucked saw voices with a quick decay: `decay` seconds to fall by 1/e.
Wave PluckWave(double decay, double seconds, double squareGain) {
  constexpr int Loop = 4096;
  Wave loop(Loop, 0.0);
  AddVoice(loop, 128, Loop, 0.0, SoftSaw(12.0), 1.0);
  AddVoice(loop, 129, Loop, 0.5, SoftSaw(12.0), 0.5);
  AddVoice(
      loop, 128, Loop, 0.25, [](int k) { return k % 2 ? 1.0 / k : 0.0; }, squareGain);
  Wave w(Samples(seconds, ToneRate));
  for (size_t i = 0; i < w.size(); ++i) w[i] = loop[i % Loop];
  ApplyDecay(w, ToneRate, 0.001, decay);
  FadeTail(w, ToneRate, 0.05);
  return w;
}

// Pluck for arpeggios.
ModSample PluckSample() { return OneShot("pluck", PluckWave(0.1, 0.45, 0.0), 124.0, 44); }

// Riff: a longer, hollower pluck that carries a melody.
ModSample RiffSample() { return OneShot("riff", PluckWave(0.22, 0.8, 0.7), 124.0, 64); }

// Chip: one 32-sample square cycle, the classic sound of chord arpeggios;
// held softly under a melody, or struck louder in short stabs.
ModSample ChipSample(const char* name, uint8_t volume) {
  Wave w(32);
  for (size_t i = 0; i < w.size(); ++i) w[i] = i < 16 ? 1.0 : -1.0;
  return Looped(name, w, 100.0, volume, 0, 32);
}

}  // namespace

void MakeInstruments(ModSong& song) {
  Noise = NoiseSource{};
  auto& s = song.Samples;
  Wave kick = KickWave(), snare = SnareWave(), crash = CrashWave();
  s[InstKick - 1] = OneShot("kick", kick, 124.0, 64);
  s[InstSnare - 1] = OneShot("snare", snare, 124.0, 56);
  s[InstKickSnare - 1] = OneShot("kick+snare", Mix(kick, 1.0, snare, 0.75), 124.0, 64);
  s[InstKickCrash - 1] = OneShot("kick+crash", Mix(kick, 1.0, crash, 0.6), 124.0, 64);
  s[InstClosedHat - 1] = OneShot("closed hat", HatWave(0.022, 0.10), 124.0, 34);
  s[InstOpenHat - 1] = OneShot("open hat", HatWave(0.14, 0.40), 124.0, 30);
  s[InstCrash - 1] = OneShot("crash", crash, 124.0, 40);
  s[InstTom - 1] = OneShot("tom", TomWave(), 124.0, 52);
  s[InstClap - 1] = OneShot("clap", ClapWave(), 124.0, 48);
  s[InstBass - 1] = BassSample();
  s[InstLead - 1] = LeadSample();
  s[InstPadMinor - 1] = PadSample(true);
  s[InstPadMajor - 1] = PadSample(false);
  s[InstStabMinor - 1] = StabSample(true);
  s[InstStabMajor - 1] = StabSample(false);
  s[InstPluck - 1] = PluckSample();
  s[InstChip - 1] = ChipSample("chip", 18);
  s[InstChipStab - 1] = ChipSample("chip stab", 30);
  s[InstRiff - 1] = RiffSample();
}
