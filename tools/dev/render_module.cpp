// Renders a module to a 16-bit stereo WAV file with libxmp, the player the
// game uses, and prints its level per stretch, so the music can be checked
// by ear and by eye without running the game.
// Usage: render_module <module> <out.wav> [seconds] [start seconds] [channels]
// where channels, such as "02", lists the channels to keep (all by default).
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Rate = 44100;

void PutLe(std::FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

double Dbfs(double v) { return 20.0 * std::log10(std::max(v, 1e-9) / 32768.0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: render_module <module> <out.wav> [seconds] [start seconds] [channels]\n");
    return 2;
  }
  double seconds = argc > 3 ? std::atof(argv[3]) : 60.0;
  double start = argc > 4 ? std::atof(argv[4]) : 0.0;

  xmp_context ctx = xmp_create_context();
  if (xmp_load_module(ctx, argv[1]) != 0) {
    std::fprintf(stderr, "render_module: cannot load %s\n", argv[1]);
    return 1;
  }
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  std::printf("%s: %s, %d channels, %d patterns, %d positions, %.1f s\n", info.mod->name,
              info.mod->type, info.mod->chn, info.mod->pat, info.mod->len,
              info.seq_data[0].duration / 1000.0);
  xmp_start_player(ctx, Rate, 0);
  if (start > 0) xmp_seek_time(ctx, static_cast<int>(start * 1000));
  if (argc > 5) {
    for (int c = 0; c < info.mod->chn; ++c) xmp_channel_mute(ctx, c, 1);
    for (const char* p = argv[5]; *p; ++p) xmp_channel_mute(ctx, *p - '0', 0);
  }

  size_t frames = static_cast<size_t>(seconds * Rate);
  std::vector<int16_t> audio(frames * 2);
  xmp_play_buffer(ctx, audio.data(), static_cast<int>(audio.size() * 2), 0);
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);

  // Level in windows of two seconds: peak and RMS in dBFS, and samples at
  // full scale.
  size_t window = 2 * Rate, clipped = 0;
  for (size_t begin = 0; begin < frames; begin += window) {
    size_t end = std::min(frames, begin + window);
    double peak = 0, sum = 0;
    for (size_t i = begin * 2; i < end * 2; ++i) {
      double v = audio[i];
      peak = std::max(peak, std::fabs(v));
      sum += v * v;
      if (audio[i] == 32767 || audio[i] == -32768) ++clipped;
    }
    std::printf("%6.1f s  peak %6.1f dBFS  rms %6.1f dBFS\n", start + begin / double(Rate),
                Dbfs(peak), Dbfs(std::sqrt(sum / ((end - begin) * 2))));
  }
  std::printf("samples at full scale: %zu\n", clipped);

  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  uint32_t bytes = static_cast<uint32_t>(audio.size() * 2);
  std::fputs("RIFF", f);
  PutLe(f, 36 + bytes, 4);
  std::fputs("WAVEfmt ", f);
  PutLe(f, 16, 4);
  PutLe(f, 1, 2);
  PutLe(f, 2, 2);
  PutLe(f, Rate, 4);
  PutLe(f, Rate * 4, 4);
  PutLe(f, 4, 2);
  PutLe(f, 16, 2);
  std::fputs("data", f);
  PutLe(f, bytes, 4);
  for (int16_t v : audio) PutLe(f, static_cast<uint16_t>(v), 2);
  std::fclose(f);
  return 0;
}
