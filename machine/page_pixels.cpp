#include "machine/page_pixels.h"

#include <algorithm>
#include <cstring>

// QUAFFLIN_PAGE_PLAIN builds the paths WebAssembly takes, so that they are tested natively too.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(QUAFFLIN_PAGE_PLAIN)
#include <immintrin.h>
#define QUAFFLIN_PAGE_SHUFFLE 1
#if defined(__SSE2__)
#define QUAFFLIN_PAGE_SSE2 1
#endif
#endif

namespace quafflin {
namespace {

void ColourRowPlain(const uint8_t* pixels, int count, const uint32_t* colours, uint32_t* out) {
  for (int x = 0; x < count; ++x) out[x] = colours[pixels[x] & 15];
}

#ifdef QUAFFLIN_PAGE_SHUFFLE
// The 16 colours as four tables of 16 bytes, one for each byte of a pixel.
void BytePlanes(const uint32_t* colours, uint8_t (&planes)[4][16]) {
  for (int c = 0; c < 16; ++c) {
    for (int b = 0; b < 4; ++b) planes[b][c] = static_cast<uint8_t>(colours[c] >> (8 * b));
  }
}

// Sixteen pixels at a time: each byte of the 16 colours is a table that one shuffle looks up
// for sixteen colour numbers at once, and the four bytes are woven back into pixels.
__attribute__((target("ssse3"))) void ColourRowShuffle(const uint8_t* pixels, int count,
                                                       const uint32_t* colours, uint32_t* out) {
  alignas(16) uint8_t planes[4][16];
  BytePlanes(colours, planes);
  const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
  const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
  const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
  const __m128i p3 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[3]));
  const __m128i low_nibble = _mm_set1_epi8(15);
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i index =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x)), low_nibble);
    const __m128i b0 = _mm_shuffle_epi8(p0, index);
    const __m128i b1 = _mm_shuffle_epi8(p1, index);
    const __m128i b2 = _mm_shuffle_epi8(p2, index);
    const __m128i b3 = _mm_shuffle_epi8(p3, index);
    const __m128i lo01 = _mm_unpacklo_epi8(b0, b1);
    const __m128i hi01 = _mm_unpackhi_epi8(b0, b1);
    const __m128i lo23 = _mm_unpacklo_epi8(b2, b3);
    const __m128i hi23 = _mm_unpackhi_epi8(b2, b3);
    auto* o = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(lo01, lo23));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lo01, lo23));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(hi01, hi23));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(hi01, hi23));
  }
  ColourRowPlain(pixels + x, count - x, colours, out + x);
}

// The same, thirty-two pixels at a time (the shuffle looks up within each half of the register,
// so both halves hold the tables and the halves of the results are put in order at the end).
__attribute__((target("avx2"))) void ColourRowWide(const uint8_t* pixels, int count,
                                                   const uint32_t* colours, uint32_t* out) {
  alignas(16) uint8_t planes[4][16];
  BytePlanes(colours, planes);
  const auto* table = reinterpret_cast<const __m128i*>(planes);
  const __m256i p0 = _mm256_broadcastsi128_si256(_mm_load_si128(table));
  const __m256i p1 = _mm256_broadcastsi128_si256(_mm_load_si128(table + 1));
  const __m256i p2 = _mm256_broadcastsi128_si256(_mm_load_si128(table + 2));
  const __m256i p3 = _mm256_broadcastsi128_si256(_mm_load_si128(table + 3));
  const __m256i low_nibble = _mm256_set1_epi8(15);
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    const __m256i index = _mm256_and_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), low_nibble);
    const __m256i b0 = _mm256_shuffle_epi8(p0, index);
    const __m256i b1 = _mm256_shuffle_epi8(p1, index);
    const __m256i b2 = _mm256_shuffle_epi8(p2, index);
    const __m256i b3 = _mm256_shuffle_epi8(p3, index);
    const __m256i lo01 = _mm256_unpacklo_epi8(b0, b1);
    const __m256i hi01 = _mm256_unpackhi_epi8(b0, b1);
    const __m256i lo23 = _mm256_unpacklo_epi8(b2, b3);
    const __m256i hi23 = _mm256_unpackhi_epi8(b2, b3);
    const __m256i a = _mm256_unpacklo_epi16(lo01, lo23);  // pixels 0-3 and 16-19
    const __m256i b = _mm256_unpackhi_epi16(lo01, lo23);  // 4-7 and 20-23
    const __m256i c = _mm256_unpacklo_epi16(hi01, hi23);  // 8-11 and 24-27
    const __m256i d = _mm256_unpackhi_epi16(hi01, hi23);  // 12-15 and 28-31
    auto* o = reinterpret_cast<__m256i*>(out + x);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(c, d, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(a, b, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(c, d, 0x31));
  }
  ColourRowShuffle(pixels + x, count - x, colours, out + x);
}

using RowFunction = void (*)(const uint8_t*, int, const uint32_t*, uint32_t*);
RowFunction ChooseRowFunction() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &ColourRowWide;
  return __builtin_cpu_supports("ssse3") ? &ColourRowShuffle : &ColourRowPlain;
}
const RowFunction kColourRow = ChooseRowFunction();
#else
constexpr auto kColourRow = &ColourRowPlain;
#endif

#ifndef QUAFFLIN_PAGE_SHUFFLE
// Each of `count` page pixels in its colour twice, side by side, in one pass: a pixel pair is
// one 64-bit store (WebAssembly has no shuffle to look the colours up with).
void ColourDoubledRow(const uint8_t* pixels, int count, const uint32_t* colours, uint32_t* out) {
  uint64_t pairs[16];
  for (int c = 0; c < 16; ++c) pairs[c] = colours[c] * uint64_t{0x100000001};
  for (int x = 0; x < count; ++x) std::memcpy(out + 2 * x, &pairs[pixels[x] & 15], sizeof pairs[0]);
}
#endif

// Each of `count` pixels twice, side by side: the enlargement by two across.
void DoubleRow(const uint32_t* in, int count, uint32_t* out) {
  int x = 0;
#if defined(QUAFFLIN_PAGE_SSE2)
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi32(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), _mm_unpackhi_epi32(v, v));
  }
#endif
  for (; x < count; ++x) out[2 * x] = out[2 * x + 1] = in[x];
}

// Whether two page rows differ (the C library's compare goes a byte at a time in WebAssembly).
bool RowsDiffer(const uint8_t* a, const uint8_t* b, size_t count) {
#if defined(__wasm__) || defined(QUAFFLIN_PAGE_PLAIN)
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    uint64_t u, v;
    std::memcpy(&u, a + x, 8);
    std::memcpy(&v, b + x, 8);
    if (u != v) return true;
  }
  return std::memcmp(a + x, b + x, count - x) != 0;
#else
  return std::memcmp(a, b, count) != 0;
#endif
}

// `count` pixels of two rows blended byte by byte, `weight` of 256 parts of `b`, as BlendPixels.
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t weight, int count, uint32_t* out) {
  int x = 0;
#if defined(QUAFFLIN_PAGE_SSE2)
  // Four pixels at a time in 16-bit lanes: every product and sum fits, as in BlendPixels.
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= count; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    auto mix = [&](__m128i la, __m128i lb) {
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(la, keep), _mm_mullo_epi16(lb, take)), half), 8);
    };
    const __m128i low = mix(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < count; ++x) out[x] = BlendPixels(a[x], b[x], weight);
}

}  // namespace

void ColourRow(const uint8_t* pixels, int count, const std::array<uint32_t, 16>& colours,
               uint32_t* out) {
  kColourRow(pixels, count, colours.data(), out);
}

void PageToArgb(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& rgb,
                uint32_t* out, size_t out_pitch_bytes) {
  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = 0xFF000000u | rgb[i];
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * out_pitch_bytes);
    kColourRow(pixels + static_cast<size_t>(y) * width, width, colours.data(), row);
  }
}

std::vector<ScaleTap> ScaleTaps(int page_size, int prescale, int out_size) {
  std::vector<ScaleTap> taps(static_cast<size_t>(std::max(out_size, 0)));
  if (page_size <= 0 || out_size <= 0) return taps;
  prescale = std::max(prescale, 1);
  const int64_t big = static_cast<int64_t>(page_size) * prescale;
  const int64_t twice_out = 2 * static_cast<int64_t>(out_size);
  for (int x = 0; x < out_size; ++x) {
    // The output pixel's centre in the enlarged picture, less half a pixel, in units of
    // 1 / (2 * out_size): between enlarged pixels `at` and `at + 1`, `rest` of the way.
    const int64_t position = (2 * static_cast<int64_t>(x) + 1) * big - out_size;
    int64_t at = position >= 0 ? position / twice_out : -1;
    int64_t rest = position >= 0 ? position % twice_out : 0;
    if (at < 0) at = 0, rest = 0;
    int64_t next = std::min(at + 1, big - 1);
    auto weight = static_cast<uint32_t>((rest * 256 + twice_out / 2) / twice_out);
    ScaleTap& tap = taps[static_cast<size_t>(x)];
    tap.first = static_cast<uint16_t>(at / prescale);
    tap.second = static_cast<uint16_t>(next / prescale);
    if (weight == 256) tap.first = tap.second, weight = 0;
    if (weight == 0 || tap.first == tap.second) {
      tap.second = tap.first;
      weight = 0;
    }
    tap.weight = static_cast<uint16_t>(weight);
  }
  return taps;
}

void PageScaler::Place(int page_w, int page_h, const PagePlacement& placement) {
  const int out_w = std::max(placement.width, 0);
  const int out_h = std::max(placement.height, 0);
  if (page_w == page_w_ && page_h == page_h_ && out_w == width() && out_h == height() &&
      placement.prescale_x == prescale_x_ && placement.prescale_y == prescale_y_) {
    return;
  }
  page_w_ = std::max(page_w, 0);
  page_h_ = std::max(page_h, 0);
  prescale_x_ = std::max(placement.prescale_x, 1);
  prescale_y_ = placement.prescale_y;
  columns_ = ScaleTaps(page_w_, prescale_x_, out_w);
  rows_ = ScaleTaps(page_h_, placement.prescale_y, out_h);
  columns_whole_ = out_w == page_w_ * prescale_x_;
  line_.assign(static_cast<size_t>(page_w_), 0);
  across_a_.assign(static_cast<size_t>(out_w), 0);
  across_b_.assign(static_cast<size_t>(out_w), 0);
  changed_.assign(static_cast<size_t>(page_h_), 1);
  drawn_ = false;
}

void PageScaler::ScaleAcross(const uint8_t* page_row, uint32_t* row) {
  if (columns_whole_ && prescale_x_ == 1) {
    ColourRow(page_row, page_w_, last_colours_, row);
    return;
  }
#ifndef QUAFFLIN_PAGE_SHUFFLE
  if (columns_whole_ && prescale_x_ == 2) {
    ColourDoubledRow(page_row, page_w_, last_colours_.data(), row);
    return;
  }
#endif
  ColourRow(page_row, page_w_, last_colours_, line_.data());
  const uint32_t* line = line_.data();
  if (columns_whole_ && prescale_x_ == 2) {
    DoubleRow(line, page_w_, row);
    return;
  }
  if (columns_whole_) {
    for (int x = 0; x < page_w_; ++x) {
      const uint32_t c = line[x];
      for (int i = 0; i < prescale_x_; ++i) *row++ = c;
    }
    return;
  }
  const ScaleTap* tap = columns_.data();
  for (int x = 0, n = width(); x < n; ++x, ++tap) {
    row[x] = tap->weight == 0 ? line[tap->first]
                              : BlendPixels(line[tap->first], line[tap->second], tap->weight);
  }
}

const std::vector<RowSpan>& PageScaler::Draw(const uint8_t* page,
                                             const std::array<uint32_t, 16>& colours,
                                             uint32_t* out, size_t pitch_bytes) {
  spans_.clear();
  const size_t page_bytes = static_cast<size_t>(page_w_) * page_h_;
  if (page_bytes == 0 || width() == 0 || height() == 0) return spans_;
  const bool all = !drawn_ || colours != last_colours_ || last_page_.size() != page_bytes;
  bool any = all;
  for (int y = 0; y < page_h_; ++y) {
    const size_t at = static_cast<size_t>(y) * page_w_;
    const bool row_changed =
        all || RowsDiffer(page + at, last_page_.data() + at, static_cast<size_t>(page_w_));
    changed_[static_cast<size_t>(y)] = row_changed;
    // Only the changed rows are kept anew.
    if (row_changed && !all) std::memcpy(last_page_.data() + at, page + at, static_cast<size_t>(page_w_));
    any = any || row_changed;
  }
  if (!any) return spans_;
  last_colours_ = colours;
  if (all) last_page_.assign(page, page + page_bytes);
  drawn_ = true;

  const size_t row_bytes = static_cast<size_t>(width()) * sizeof(uint32_t);
  int have_a = -1, have_b = -1;  // the page rows in across_a_ and across_b_
  // The output row last drawn straight from a page row, and which page row: the rows after it
  // that show the same page row are copies of it.
  const uint32_t* written = nullptr;
  int written_y = -1;
  auto across = [&](int y, std::vector<uint32_t>& buffer, int& have) -> const uint32_t* {
    if (written_y == y) return written;
    if (have != y) {
      ScaleAcross(page + static_cast<size_t>(y) * page_w_, buffer.data());
      have = y;
    }
    return buffer.data();
  };
  for (int r = 0; r < height(); ++r) {
    const ScaleTap& tap = rows_[static_cast<size_t>(r)];
    if (!changed_[tap.first] && !(tap.weight != 0 && changed_[tap.second])) continue;
    auto* dest = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + r * pitch_bytes);
    // Rows come in order, so a page row's scaled copy serves every output row it reaches.
    if (have_b == tap.first) {
      std::swap(across_a_, across_b_);
      std::swap(have_a, have_b);
    }
    if (tap.weight == 0) {
      if (written_y == tap.first) {
        std::memcpy(dest, written, row_bytes);
      } else if (have_a == tap.first) {
        std::memcpy(dest, across_a_.data(), row_bytes);
      } else {
        ScaleAcross(page + static_cast<size_t>(tap.first) * page_w_, dest);
      }
      written = dest;
      written_y = tap.first;
    } else {
      const uint32_t* a = across(tap.first, across_a_, have_a);
      const uint32_t* b = across(tap.second, across_b_, have_b);
      BlendRow(a, b, tap.weight, width(), dest);
    }
    if (!spans_.empty() && spans_.back().first + spans_.back().count == r) {
      ++spans_.back().count;
    } else {
      spans_.push_back({r, 1});
    }
  }
  return spans_;
}

}  // namespace quafflin
