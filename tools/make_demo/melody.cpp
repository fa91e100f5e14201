// demo-melody: writes the demo track's tune as a mono 16-bit 44.1 kHz WAVE file.
//   demo-melody OUT.wav
// A bell-like lead over a plucked arpeggio, D major, I-vi-IV-V twice, 80 beats a minute.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 0.75;  // seconds
constexpr double kPi = 3.14159265358979323846;

double hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

struct Note {
  int midi;  // 0 is a rest
  double beats;
};

// MIDI numbers: D4 62, E4 64, F#4 66, G4 67, A4 69, B4 71, C#5 73, D5 74, E5 76, F#5 78.
const std::vector<Note> kLead = {
    {66, 1},   {69, 1},   {74, 1.5}, {73, 0.5},  // D
    {71, 2},   {69, 1},   {66, 1},               // Bm
    {67, 1},   {71, 1},   {74, 1},   {76, 1},    // G
    {73, 1.5}, {71, 0.5}, {69, 2},               // A
    {66, 1},   {69, 1},   {74, 1},   {78, 1},    // D
    {76, 1.5}, {74, 0.5}, {71, 2},               // Bm
    {67, 1},   {69, 1},   {71, 1},   {73, 1},    // G
    {76, 1},   {73, 1},   {74, 2},               // A, home to D
};

// Root of each bar's chord, in the octave below middle C.
const std::vector<int> kRoots = {50, 47, 43, 45, 50, 47, 43, 45};
// Bars on a minor chord (Bm).
const int kMinorBars[] = {1, 5};

void addTone(std::vector<double>& out, double start, double length, double freq, double level,
             double decay) {
  const auto first = static_cast<std::size_t>(start * kRate);
  // Let the tail ring past the note's nominal end.
  const auto count = static_cast<std::size_t>((length + 0.6) * kRate);
  if (out.size() < first + count) out.resize(first + count, 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.012);
    const double release = t < length ? 1.0 : std::exp(-(t - length) * 9.0);
    const double env = attack * std::exp(-t * decay) * release;
    const double phase = 2 * kPi * freq * t;
    const double wave = std::sin(phase) + 0.28 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase);
    out[first + i] += level * env * wave;
  }
}

void writeLE(std::ofstream& f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: demo-melody OUT.wav\n";
    return 2;
  }
  std::vector<double> mix;
  double t = 0.5;
  for (const Note& n : kLead) {
    if (n.midi != 0) addTone(mix, t, n.beats * kBeat * 0.9, hz(n.midi), 0.42, 1.1);
    t += n.beats * kBeat;
  }
  for (std::size_t bar = 0; bar < kRoots.size(); ++bar) {
    const bool minor = std::find(std::begin(kMinorBars), std::end(kMinorBars),
                                 static_cast<int>(bar)) != std::end(kMinorBars);
    const int steps[] = {0, 7, 12, minor ? 15 : 16, 19, minor ? 15 : 16, 12, 7};
    for (int e = 0; e < 8; ++e) {
      const double start = 0.5 + (bar * 4 + e * 0.5) * kBeat;
      // The closing half bar turns home to D under the lead's last note.
      const bool home = bar + 1 == kRoots.size() && e >= 4;
      const int root = home ? kRoots[0] : kRoots[bar];
      addTone(mix, start, kBeat * 0.45, hz(root + steps[e]), e == 0 ? 0.22 : 0.13, 3.0);
    }
  }
  // The last chord rings out under the final lead note.
  addTone(mix, t - 2 * kBeat, 2 * kBeat, hz(38), 0.25, 0.8);
  addTone(mix, t - 2 * kBeat, 2 * kBeat, hz(57), 0.12, 0.8);

  // A soft echo gives the room some air.
  const auto delay = static_cast<std::size_t>(0.28 * kRate);
  mix.resize(mix.size() + delay * 3, 0.0);
  for (std::size_t i = delay; i < mix.size(); ++i) mix[i] += 0.22 * mix[i - delay];

  double peak = 1e-9;
  for (double s : mix) peak = std::max(peak, std::abs(s));
  const double gain = 0.8 / peak;
  // A short fade keeps the end from clicking.
  const std::size_t fade = kRate / 2;
  for (std::size_t i = 0; i < fade && i < mix.size(); ++i)
    mix[mix.size() - 1 - i] *= static_cast<double>(i) / fade;

  std::ofstream f(argv[1], std::ios::binary);
  const auto dataBytes = static_cast<std::uint32_t>(mix.size() * 2);
  f.write("RIFF", 4);
  writeLE(f, 36 + dataBytes, 4);
  f.write("WAVEfmt ", 8);
  writeLE(f, 16, 4);
  writeLE(f, 1, 2);  // PCM
  writeLE(f, 1, 2);  // mono
  writeLE(f, kRate, 4);
  writeLE(f, kRate * 2, 4);
  writeLE(f, 2, 2);
  writeLE(f, 16, 2);
  f.write("data", 4);
  writeLE(f, dataBytes, 4);
  for (double s : mix) {
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s * gain, -1.0, 1.0) * 32767));
    writeLE(f, static_cast<std::uint16_t>(v), 2);
  }
  f.close();
  if (!f) {
    std::cerr << "demo-melody: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
