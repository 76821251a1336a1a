#include "remote/joining_card.h"

#include <qrencode.h>

#include <algorithm>

#include "display/glyphs.h"
#include "machine/code_page_437.h"

namespace quafflin {

const char kNoLocalNetwork[] =
    "no local network found: phones cannot join; connect this machine to the party's Wi-Fi, or "
    "give --remote-address";

namespace {

constexpr uint32_t kCardBlue = 0xFF0000AA;  // the palette's blue, white, yellow and grey
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFFFF55;
constexpr uint32_t kGrey = 0xFFAAAAAA;
constexpr uint32_t kBlack = 0xFF000000;
constexpr int kQuietModules = 4;  // the white margin a reader needs around the code
constexpr int kListedPlayers = 8;  // more are counted on one line
// The message broken where the card's lines end.
constexpr const char* kNoNetworkLines[] = {"no local network found:", "phones cannot join;",
                                           "connect this machine to", "the party's Wi-Fi, or",
                                           "give --remote-address"};

// Rows of ink of the digits in the 8x16 glyphs (the capitals' height too, but for a tail):
// what "tall" measures.
int InkRows() {
  int top = 16, bottom = -1;
  for (int c = '0'; c <= '9'; ++c) {
    for (int row = 0; row < 16; ++row) {
      if (kGlyphs8x16[c][row] != 0) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  return std::max(1, bottom - top + 1);
}

int CeilDiv(long long a, long long b) { return static_cast<int>((a + b - 1) / b); }

// Screen pixels per glyph pixel, across and down, of each kind of text, and per QR module.
// Each is at least proportional to the sizes asked for on 1080 lines (of the screen's
// shorter side), and at least what the card was when it had one size for every screen. Glyphs
// are two thirds as wide as tall, as the 350-line mode's letters are on the screen.
struct Scales {
  int text_x, text_y;  // the title, the addresses, the message
  int code_x, code_y;  // the code
  int small_x, small_y;  // the players and the hint
  int module;
  int pad, gap;
};

// `compact`: the card's old sizes alone, for a window too small for the card at the others.
Scales ScalesFor(int out_w, int out_h, int modules, bool compact = false) {
  const long long lines = compact ? 1 : std::max(1, std::min(out_w, out_h));
  const int old = std::max(1, out_h / 720);  // the card's one size, enlarged on large screens
  const int ink = InkRows();
  Scales s{};
  s.text_y = std::max(old, CeilDiv(28 * lines, 1080LL * ink));
  s.text_x = std::max(old, CeilDiv(2 * s.text_y, 3));
  s.code_y = std::max(2 * old, CeilDiv(60 * lines, 1080LL * ink));
  s.code_x = std::max(2 * old, CeilDiv(2 * s.code_y, 3));
  s.small_y = std::max(old, CeilDiv(2 * s.text_y, 3));
  s.small_x = std::max(old, CeilDiv(2 * s.small_y, 3));
  s.module = std::max(4 * old, CeilDiv(240 * lines, 1080LL * (modules + 2 * kQuietModules)));
  s.pad = std::max(8 * old, 4 * s.text_y);
  s.gap = std::max(4 * old, 3 * s.text_y);
  return s;
}

struct Line {
  std::string text;
  uint32_t argb;
  int sx, sy;
  int Width() const { return static_cast<int>(text.size()) * 8 * sx; }
  int Height() const { return 16 * sy; }
};

// A name as the phone gave it (UTF-8) in the PC's glyphs: each character its own, or '?' for
// one the PC has not.
std::string InGlyphs(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(len);
    char glyph = '?';
    if (cp >= 0x20 && cp < 0x7F) {
      glyph = static_cast<char>(cp);
    } else {
      for (int h = 0; h < 128; ++h) {
        if (kCp437High[h] == cp) glyph = static_cast<char>(0x80 + h);
      }
    }
    out += glyph;
  }
  return out;
}

std::string PlayerLine(const CardPlayer& p) {
  std::string who = p.number > 0 ? "PLAYER " + std::to_string(p.number) : "A PHONE, NO NUMBER YET";
  if (!p.name.empty()) who += " " + InGlyphs(p.name);
  return who + (p.connected ? " - HERE" : " - AWAY");
}

// The card's lines of text, in order, with a gap (an empty text) where the QR code goes.
std::vector<Line> TextLines(const JoiningCardInfo& info, const Scales& s, bool with_qr_slot) {
  std::vector<Line> lines;
  auto text = [&](std::string t, uint32_t c) { lines.push_back({std::move(t), c, s.text_x, s.text_y}); };
  auto small = [&](std::string t, uint32_t c) { lines.push_back({std::move(t), c, s.small_x, s.small_y}); };
  text("JOIN WITH YOUR PHONE", kYellow);
  if (info.addresses.empty()) {
    for (const char* l : kNoNetworkLines) text(l, kWhite);
  } else {
    if (with_qr_slot) lines.push_back({"", 0, 0, 0});
    for (const std::string& a : info.addresses) text(a, kWhite);
  }
  lines.push_back({"CODE " + info.code, kYellow, s.code_x, s.code_y});
  if (info.someone_guessing) small("SOMEONE IS GUESSING THE CODE", kYellow);
  if (info.players.empty()) {
    small("NOBODY HAS JOINED YET", kWhite);
  } else {
    small("JOINED: " + std::to_string(info.players.size()), kWhite);
    for (size_t i = 0; i < info.players.size() && i < kListedPlayers; ++i) {
      small(PlayerLine(info.players[i]), info.players[i].connected ? kWhite : kGrey);
    }
    if (info.players.size() > kListedPlayers) {
      small("AND " + std::to_string(info.players.size() - kListedPlayers) + " MORE", kGrey);
    }
  }
  small("F2 HIDES THIS", kGrey);
  return lines;
}

struct CardPlan {
  Scales s;
  std::vector<std::vector<bool>> modules;
  int qr_side = 0;  // with the quiet zone; 0 without a code to show
  std::vector<Line> lines;
  int width = 0, height = 0;
  int column_x = 0;  // where the text starts, lying
};

int ColumnHeight(const CardPlan& p) {
  int h = 0;
  for (const Line& l : p.lines) h += (l.text.empty() && l.sx == 0 ? p.qr_side : l.Height()) + p.s.gap;
  return h - p.s.gap;
}

int ColumnWidth(const CardPlan& p) {
  int w = 0;
  for (const Line& l : p.lines) w = std::max(w, l.text.empty() && l.sx == 0 ? p.qr_side : l.Width());
  return w;
}

CardPlan Plan(const JoiningCardInfo& info, int out_w, int out_h, bool lying, bool compact) {
  CardPlan p;
  if (!info.addresses.empty()) p.modules = QrModules(info.addresses.front());
  const int n = static_cast<int>(p.modules.size());
  p.s = ScalesFor(out_w, out_h, n > 0 ? n : 29, compact);
  if (n > 0) p.qr_side = (n + 2 * kQuietModules) * p.s.module;
  p.lines = TextLines(info, p.s, !lying && n > 0);
  if (lying && n > 0) {
    p.column_x = p.s.pad + p.qr_side + p.s.pad;
    p.width = p.column_x + ColumnWidth(p) + p.s.pad;
    p.height = 2 * p.s.pad + std::max(p.qr_side, ColumnHeight(p));
  } else {
    p.column_x = p.s.pad;
    p.width = 2 * p.s.pad + ColumnWidth(p);
    p.height = 2 * p.s.pad + ColumnHeight(p);
  }
  return p;
}

// The card as large as it is meant to be, unless in neither shape it leaves the picture a
// third of the screen's width or height: then at its old sizes.
CardPlan Plan(const JoiningCardInfo& info, int out_w, int out_h, bool lying) {
  const int room_w = out_w - 2 * OverscanMargin(out_w);
  const int room_h = out_h - 2 * OverscanMargin(out_h);
  const CardPlan standing = Plan(info, out_w, out_h, false, false);
  const CardPlan lies = Plan(info, out_w, out_h, true, false);
  const bool fits = (3 * standing.width <= 2 * room_w && standing.height <= room_h) ||
                    (3 * lies.height <= 2 * room_h && lies.width <= room_w);
  if (fits) return lying ? lies : standing;
  return Plan(info, out_w, out_h, lying, true);
}

struct Canvas {
  OverlayImage image;

  void Fill(int x, int y, int w, int h, uint32_t argb) {
    for (int yy = std::max(0, y); yy < std::min(image.height, y + h); ++yy) {
      for (int xx = std::max(0, x); xx < std::min(image.width, x + w); ++xx) {
        image.argb[static_cast<size_t>(yy) * image.width + xx] = argb;
      }
    }
  }
  void Text(int x, int y, const Line& l) {
    for (size_t i = 0; i < l.text.size(); ++i) {
      const auto& glyph = kGlyphs8x16[static_cast<unsigned char>(l.text[i])];
      for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 8; ++col) {
          if (glyph[row] & (0x80 >> col)) {
            Fill(x + (static_cast<int>(i) * 8 + col) * l.sx, y + row * l.sy, l.sx, l.sy, l.argb);
          }
        }
      }
    }
  }
  void Qr(int x, int y, const CardPlan& p) {
    Fill(x, y, p.qr_side, p.qr_side, kWhite);
    const int m = p.s.module;
    for (size_t my = 0; my < p.modules.size(); ++my) {
      for (size_t mx = 0; mx < p.modules.size(); ++mx) {
        if (!p.modules[my][mx]) continue;
        Fill(x + (kQuietModules + static_cast<int>(mx)) * m, y + (kQuietModules + static_cast<int>(my)) * m,
             m, m, kBlack);
      }
    }
  }
};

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

std::vector<std::string> JoiningCardLines(const JoiningCardInfo& info) {
  std::vector<std::string> out;
  for (const Line& l : TextLines(info, ScalesFor(1920, 1080, 29), false)) out.push_back(l.text);
  return out;
}

CardShapes JoiningCardShapes(const JoiningCardInfo& info, int out_w, int out_h) {
  const CardPlan standing = Plan(info, out_w, out_h, false);
  const CardPlan lying = Plan(info, out_w, out_h, true);
  return {{standing.width, standing.height}, {lying.width, lying.height}};
}

OverlayImage DrawJoiningCard(const JoiningCardInfo& info, int out_w, int out_h, bool lying) {
  const CardPlan p = Plan(info, out_w, out_h, lying);
  Canvas c;
  c.image.width = p.width;
  c.image.height = p.height;
  c.image.argb.assign(static_cast<size_t>(p.width) * p.height, kCardBlue);
  int y = p.s.pad;
  if (lying && p.qr_side > 0) c.Qr(p.s.pad, (p.height - p.qr_side) / 2, p);
  const int column_w = ColumnWidth(p);
  for (const Line& l : p.lines) {
    if (l.text.empty() && l.sx == 0) {
      c.Qr(p.column_x + (column_w - p.qr_side) / 2, y, p);
      y += p.qr_side + p.s.gap;
      continue;
    }
    // Centred in a column, from the left beside the QR code.
    const int x = lying && p.qr_side > 0 ? p.column_x : p.column_x + (column_w - l.Width()) / 2;
    c.Text(x, y, l);
    y += l.Height() + p.s.gap;
  }
  return std::move(c.image);
}

}  // namespace quafflin
