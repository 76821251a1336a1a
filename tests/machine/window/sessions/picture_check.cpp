// Pictures for the window's tests, as binary PPM files (ImageMagick's convert reads and writes
// them):
//   picture_check enlarge PAGE.ppm WIDTHxHEIGHT OUT.ppm
//     the page shot as the window shows it in a drawable of that size: placed at 4:3, enlarged
//     by the window's own scaler, black around it;
//   picture_check blends PAGE.ppm WINDOW.ppm
//     prints the longest run of blended pixels between two different colours of the page
//     across the rows and down the columns (see Blends), and how many colours the window's
//     picture has.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

int Number(FILE* f) {
  int c = std::fgetc(f);
  while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    }
    c = std::fgetc(f);
  }
  int n = 0;
  bool any = false;
  while (c >= '0' && c <= '9') {
    n = n * 10 + (c - '0');
    any = true;
    c = std::fgetc(f);
  }
  return any ? n : -1;  // the one whitespace after the number has been read
}

bool Read(const char* path, Picture* p) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char magic[2] = {};
  bool ok = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && magic[1] == '6';
  const int w = ok ? Number(f) : -1, h = ok ? Number(f) : -1, max = ok ? Number(f) : -1;
  ok = ok && w > 0 && h > 0 && max == 255;
  if (ok) {
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 3);
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    p->width = w;
    p->height = h;
    p->rgb.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; ok && i < p->rgb.size(); ++i) {
      p->rgb[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    }
  }
  std::fclose(f);
  return ok;
}

bool Write(const char* path, const Picture& p) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
  std::vector<uint8_t> bytes;
  bytes.reserve(p.rgb.size() * 3);
  for (uint32_t c : p.rgb) {
    bytes.push_back(static_cast<uint8_t>(c >> 16));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
    bytes.push_back(static_cast<uint8_t>(c));
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int Enlarge(const char* page_path, const char* size, const char* out_path) {
  Picture page;
  int w = 0, h = 0;
  if (!Read(page_path, &page) || std::sscanf(size, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
    std::fprintf(stderr, "picture_check: cannot read %s, or a bad size %s\n", page_path, size);
    return 2;
  }
  // The page's colours as colour numbers, in the order they come.
  std::map<uint32_t, uint8_t> numbers;
  std::array<uint32_t, 16> colours{};
  std::vector<uint8_t> pixels(page.rgb.size());
  for (size_t i = 0; i < page.rgb.size(); ++i) {
    auto [it, added] = numbers.emplace(page.rgb[i], static_cast<uint8_t>(numbers.size()));
    if (added && numbers.size() > 16) {
      std::fprintf(stderr, "picture_check: %s has more than 16 colours\n", page_path);
      return 2;
    }
    colours[it->second] = it->first;
    pixels[i] = it->second;
  }
  const quafflin::PagePlacement p = quafflin::PlacePage(w, h, page.width, page.height);
  Picture out;
  out.width = w;
  out.height = h;
  out.rgb.assign(static_cast<size_t>(w) * h, 0);
  quafflin::PageScaler scaler;
  scaler.Place(page.width, page.height, p);
  scaler.Draw(pixels.data(), colours, out.rgb.data() + static_cast<size_t>(p.y) * w + p.x,
              static_cast<size_t>(w) * sizeof(uint32_t));
  if (!Write(out_path, out)) {
    std::fprintf(stderr, "picture_check: cannot write %s\n", out_path);
    return 2;
  }
  return 0;
}

int Blends(const char* page_path, const char* window_path) {
  Picture page, window;
  if (!Read(page_path, &page) || !Read(window_path, &window)) {
    std::fprintf(stderr, "picture_check: cannot read %s or %s\n", page_path, window_path);
    return 2;
  }
  const std::set<uint32_t> pure(page.rgb.begin(), page.rgb.end());
  std::set<uint32_t> all(window.rgb.begin(), window.rgb.end());
  // Along a row the edges to look at are those between columns; a row that shows two page
  // rows blended has its own blend in every pixel, so only the rows that show one page row
  // each are scanned across, and likewise the columns that show one page column, down. In
  // those, a pixel not of the page's colours is the blend of an edge; the run of them between
  // two pixels of different page colours is counted.
  const quafflin::PagePlacement p =
      quafflin::PlacePage(window.width, window.height, page.width, page.height);
  const std::vector<quafflin::ScaleTap> columns =
      quafflin::ScaleTaps(page.width, p.prescale_x, p.width);
  const std::vector<quafflin::ScaleTap> rows = quafflin::ScaleTaps(page.height, p.prescale_y, p.height);
  int longest = 0;
  int lines = 0;
  auto scan = [&](int n, auto pixel) {
    ++lines;
    int last_pure = -1;
    for (int i = 0; i < n; ++i) {
      if (!pure.count(pixel(i))) continue;
      if (last_pure >= 0 && i - last_pure > 1 && pixel(i) != pixel(last_pure)) {
        longest = std::max(longest, i - last_pure - 1);
      }
      last_pure = i;
    }
  };
  for (int y = 0; y < p.height; ++y) {
    if (rows[y].weight != 0) continue;
    scan(p.width, [&](int x) { return window.at(p.x + x, p.y + y); });
  }
  for (int x = 0; x < p.width; ++x) {
    if (columns[x].weight != 0) continue;
    scan(p.height, [&](int y) { return window.at(p.x + x, p.y + y); });
  }
  if (lines == 0) {
    std::fprintf(stderr, "picture_check: no row or column of %s shows the page unblended\n", window_path);
    return 2;
  }
  std::printf("%d %zu\n", longest, all.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "enlarge") == 0) return Enlarge(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "blends") == 0) return Blends(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: picture_check enlarge PAGE.ppm WIDTHxHEIGHT OUT.ppm\n"
               "       picture_check blends PAGE.ppm WINDOW.ppm\n");
  return 2;
}
