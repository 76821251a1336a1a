/*
 * Paints the joining card into a fresh ARGB image, working in card pixels that Canvas multiplies
 * by the scale when it fills a rectangle. DrawJoiningCard has QrModules encode the address first,
 * because the size of the QR code helps decide the card's width; then it measures the texts,
 * allocates the image and draws from top to bottom with a running y. Text and code both end in
 * Canvas::Fill, which clips at the image's edges.
 */
#include "remote/joining_card.h"

#include <qrencode.h>

#include <algorithm>

#include "display/glyphs.h"

namespace quafflin {
namespace {

constexpr uint32_t kCardBlue = 0xFF0000AA;   // the palette's blue, white and yellow
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFFFF55;
constexpr uint32_t kGrey = 0xFFAAAAAA;
constexpr uint32_t kBlack = 0xFF000000;
constexpr int kPad = 8;
constexpr int kModulePixels = 4;
constexpr int kQuietModules = 4;  // the white margin a reader needs around the code

struct Canvas {
  OverlayImage image;
  int scale = 1;

  void Fill(int x, int y, int w, int h, uint32_t argb) {
    for (int yy = y * scale; yy < (y + h) * scale; ++yy) {
      if (yy < 0 || yy >= image.height) continue;
      for (int xx = x * scale; xx < (x + w) * scale; ++xx) {
        if (xx >= 0 && xx < image.width) image.argb[static_cast<size_t>(yy) * image.width + xx] = argb;
      }
    }
  }
  // Text in the 8x16 glyphs, each glyph pixel `size` card pixels square.
  void Text(int x, int y, const std::string& text, uint32_t argb, int size = 1) {
    for (size_t i = 0; i < text.size(); ++i) {
      // The cast keeps a byte above 127 from becoming a negative index where char is signed. One
      // byte is one glyph, as TextWidth also counts it.
      const auto& glyph = kGlyphs8x16[static_cast<unsigned char>(text[i])];
      for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 8; ++col) {
          if (glyph[row] & (0x80 >> col)) {
            Fill(x + (static_cast<int>(i) * 8 + col) * size, y + row * size, size, size, argb);
          }
        }
      }
    }
  }
};

int TextWidth(const std::string& text, int size = 1) { return static_cast<int>(text.size()) * 8 * size; }

}  // namespace

std::vector<std::vector<bool>> QrModules(const std::string& text) {
  QRcode* qr = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (qr == nullptr) return {};
  std::vector<std::vector<bool>> rows(static_cast<size_t>(qr->width), std::vector<bool>(static_cast<size_t>(qr->width)));
  for (int y = 0; y < qr->width; ++y) {
    for (int x = 0; x < qr->width; ++x) rows[y][x] = (qr->data[y * qr->width + x] & 1) != 0;
  }
  QRcode_free(qr);
  return rows;
}

OverlayImage DrawJoiningCard(const std::string& address, const std::string& code, int scale) {
  const std::string title = "JOIN WITH YOUR PHONE";
  const std::string code_line = "CODE " + code;
  const std::string hint = "F2 HIDES THIS";
  const auto modules = QrModules(address);
  // 25 modules a side give (25 + 8) * 4 = 132 card pixels; with no modules, a blank white square
  // of 32 remains.
  const int qr_side = (static_cast<int>(modules.size()) + 2 * kQuietModules) * kModulePixels;

  const int inner = std::max({TextWidth(title), TextWidth(address), TextWidth(code_line, 2), qr_side});
  const int width = inner + 2 * kPad;
  // The terms follow the y steps below and must change with them: 16 + 4 is the step of 20 after
  // the title, 16 + 8 the 24 after the address, 32 + 4 the 36 after the double-size code.
  const int height = kPad + 16 + 4 + 16 + 8 + qr_side + 8 + 32 + 4 + 16 + kPad;

  Canvas c;
  c.scale = std::max(1, scale);
  c.image.width = width * c.scale;
  c.image.height = height * c.scale;
  c.image.argb.assign(static_cast<size_t>(c.image.width) * c.image.height, kCardBlue);

  auto centred = [&](const std::string& t, int size = 1) { return kPad + (inner - TextWidth(t, size)) / 2; };
  int y = kPad;
  c.Text(centred(title), y, title, kYellow);
  y += 20;
  c.Text(centred(address), y, address, kWhite);
  y += 24;
  const int qr_x = kPad + (inner - qr_side) / 2;
  c.Fill(qr_x, y, qr_side, qr_side, kWhite);
  for (size_t my = 0; my < modules.size(); ++my) {
    for (size_t mx = 0; mx < modules.size(); ++mx) {
      if (!modules[my][mx]) continue;
      c.Fill(qr_x + (kQuietModules + static_cast<int>(mx)) * kModulePixels,
             y + (kQuietModules + static_cast<int>(my)) * kModulePixels, kModulePixels, kModulePixels, kBlack);
    }
  }
  y += qr_side + 8;
  c.Text(centred(code_line, 2), y, code_line, kYellow, 2);
  y += 36;
  c.Text(centred(hint), y, hint, kGrey);
  // The image is a member of c, so a plain return would copy the pixels.
  return std::move(c.image);
}

}  // namespace quafflin
