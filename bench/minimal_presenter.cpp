// The least a program can spend to show a moving 16-colour page: a 640x480 page with a card
// sliding across it, 18.2 times a second, enlarged by the largest whole number that fits, on the
// processor, into the window's own surface, sending only the rows that changed. scripts/frame-cost
// measures the game's window beside it, scripts/start-cost its start. With QUAFFLIN_SHOWN_LOG
// set, the moment of the first picture on the wall clock is written there as the game's window
// writes its own.
//   minimal_presenter [--size WxH] [--fullscreen] [--seconds S]
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPageW = 640, kPageH = 480;
constexpr double kFrameSeconds = 65536.0 / 1193182.0;  // the clock tick the program animates by
constexpr int kCardW = 96, kCardH = 136;

// The palette of the 16-colour screen.
constexpr std::array<uint32_t, 16> kRgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Page {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPageW * kPageH, 2);
  int card_x = -1, card_y = 0;

  void Fill(int x0, int y0, int w, int h, uint8_t c) {
    for (int y = std::max(0, y0); y < std::min(kPageH, y0 + h); ++y) {
      for (int x = std::max(0, x0); x < std::min(kPageW, x0 + w); ++x) pixels[y * kPageW + x] = c;
    }
  }
  // Moves the card: the table where it was, the card where it is; gives the rows touched.
  void MoveCard(int x, int y, int* first_row, int* last_row) {
    if (card_x >= 0) Fill(card_x, card_y, kCardW, kCardH, 2);
    const int old_y = card_x >= 0 ? card_y : y;
    card_x = x;
    card_y = y;
    Fill(x, y, kCardW, kCardH, 15);
    Fill(x + 4, y + 4, kCardW - 8, kCardH - 8, 12);
    Fill(x + 8, y + 8, 10, 14, 0);
    *first_row = std::min(old_y, y);
    *last_row = std::min(kPageH, std::max(old_y, y) + kCardH) - 1;
  }
};

// The first picture's moment, as an origin on the wall clock and a picture at 0 s from it.
void LogFirstPicture() {
  const char* log = std::getenv("QUAFFLIN_SHOWN_LOG");
  if (log == nullptr || log[0] == '\0') return;
  if (std::FILE* f = std::fopen(log, "w")) {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(f, "# tick-phase 0 start-tick 0 origin-epoch %.6f\n0.000000\n", now);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int want_w = kPageW, want_h = kPageH;
  bool full_screen = false;
  double seconds = 0;  // 0: until the window is closed
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &want_w, &want_h) == 2) continue;
    if (a == "--fullscreen") {
      full_screen = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: minimal_presenter [--size WxH] [--fullscreen] [--seconds S]\n");
      return 2;
    }
  }
  // The window's surface straight through the window system's shared memory, not a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_presenter: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect screen{0, 0, want_w, want_h};
  if (full_screen) SDL_GetDisplayBounds(0, &screen);
  SDL_Window* window = SDL_CreateWindow("minimal presenter", screen.x, screen.y, screen.w, screen.h,
                                        full_screen ? SDL_WINDOW_BORDERLESS : 0);
  if (!window) {
    std::fprintf(stderr, "minimal_presenter: %s\n", SDL_GetError());
    return 1;
  }
  Page page;
  std::vector<uint32_t> line(kPageW);
  const Uint64 hz = SDL_GetPerformanceFrequency();
  const Uint64 start = SDL_GetPerformanceCounter();
  bool redraw_all = true;
  for (long frame = 0;; ++frame) {
    SDL_Event e;
    bool quit = false;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT) redraw_all = true;
    }
    if (quit) break;
    const double now = static_cast<double>(SDL_GetPerformanceCounter() - start) / hz;
    if (seconds > 0 && now >= seconds) break;

    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) break;
    const int factor = std::max(1, std::min(surface->w / kPageW, surface->h / kPageH));
    const int x0 = (surface->w - kPageW * factor) / 2, y0 = (surface->h - kPageH * factor) / 2;
    std::array<uint32_t, 16> colours;
    for (int c = 0; c < 16; ++c) {
      colours[c] = SDL_MapRGB(surface->format, kRgb[c] >> 16, (kRgb[c] >> 8) & 255, kRgb[c] & 255);
    }
    // A card slides across the table and starts again, like a card dealt.
    const int step = static_cast<int>(frame % 20);
    int first = 0, last = 0;
    page.MoveCard(40 + step * 25, 120 + step * 6, &first, &last);
    if (redraw_all) {
      SDL_FillRect(surface, nullptr, 0);
      first = 0;
      last = kPageH - 1;
    }
    for (int y = first; y <= last; ++y) {
      for (int x = 0; x < kPageW; ++x) line[x] = colours[page.pixels[y * kPageW + x]];
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                              (y0 + y * factor) * surface->pitch) + x0;
      for (int x = 0; x < kPageW; ++x) {
        for (int i = 0; i < factor; ++i) out[x * factor + i] = line[x];
      }
      for (int i = 1; i < factor; ++i) {
        std::memcpy(reinterpret_cast<uint8_t*>(out) + i * surface->pitch, out,
                    static_cast<size_t>(kPageW * factor) * 4);
      }
    }
    SDL_Rect rows = redraw_all ? SDL_Rect{0, 0, surface->w, surface->h}
                               : SDL_Rect{x0, y0 + first * factor, kPageW * factor,
                                          (last - first + 1) * factor};
    SDL_UpdateWindowSurfaceRects(window, &rows, 1);
    redraw_all = false;
    if (frame == 0) LogFirstPicture();

    // Asleep until the next frame, taking in what the window system says meanwhile.
    const double next = (frame + 1) * kFrameSeconds;
    for (;;) {
      const double left = next - static_cast<double>(SDL_GetPerformanceCounter() - start) / hz;
      if (left <= 0) break;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(left * 1000 + 0.999))) {
        if (e.type == SDL_QUIT) quit = true;
        if (e.type == SDL_WINDOWEVENT) redraw_all = true;
      }
    }
    if (quit) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
