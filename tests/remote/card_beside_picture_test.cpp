// The window with the remote's joining card, through the window's own presenter on SDL's dummy
// video driver: at each screen size the card and the picture never overlap, the card keeps
// inside the overscan margin, the picture's pixels are the simulated machine's shot enlarged by
// the window's scaler at the picture's new place, the card's are the card's, and the rest is
// black; with the card hidden the picture is back where it is without a card.
#include <gtest/gtest.h>
#include <png.h>

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/window/sdl_present.h"
#include "remote/joining_card.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

namespace fs = std::filesystem;

// A page shot of the simulated machine, as colour numbers and palette.
struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint32_t, 16> rgb{};
};

Page SimShot(const std::string& keys, const fs::path& png) {
  SimOptions o;
  o.seed = 7;
  o.script = keys + " shot " + png.string();
  o.script_name = "test";
  std::ostringstream err;
  EXPECT_EQ(RunSim(o, err), 0) << err.str();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Page page;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return page;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return page;
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  std::map<uint32_t, uint8_t> numbers;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const uint32_t c = static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    auto [it, added] = numbers.emplace(c, static_cast<uint8_t>(numbers.size()));
    if (added && it->second < 16) page.rgb[it->second] = c;
    page.pixels.push_back(it->second);
  }
  EXPECT_LE(numbers.size(), 16u);
  return page;
}

class Card : public OverlayCard {
 public:
  explicit Card(JoiningCardInfo info) : info_(std::move(info)) {}
  CardShapes Shapes(int w, int h) const override { return JoiningCardShapes(info_, w, h); }
  OverlayImage Draw(int w, int h, bool lying) const override { return DrawJoiningCard(info_, w, h, lying); }

 private:
  JoiningCardInfo info_;
};

JoiningCardInfo FullCard() {
  JoiningCardInfo info;
  info.addresses = {"http://192.168.100.200:8765/", "http://10.20.30.40:8765/"};
  info.code = "0427";
  info.players = {{1, "Anna", true}, {2, "", false}, {0, "", true}, {4, "Zo\u00eb \u2603", true}};
  return info;
}

struct Size {
  int w, h;
};

// The four asked for, and others: wide, ultra-wide, 4:3, 5:4, portrait, small and very large.
const Size kSizes[] = {{1920, 1080}, {1024, 768}, {1280, 960}, {1080, 1920}, {2560, 1080}, {3440, 1440},
                       {1366, 768},  {1600, 900}, {1280, 1024}, {800, 600},  {640, 480},   {768, 1024},
                       {720, 1280},  {3840, 2160}, {1280, 720}, {2048, 1536}};

class CardBesidePicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("SDL_RENDER_DRIVER");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const fs::path dir = fs::temp_directory_path() / ("quafflin_card_" + std::to_string(getpid()));
    fs::create_directories(dir);
    menu_ = new Page(SimShot("wait 7.8 space wait 1", dir / "menu.png"));
    count_ = new Page(SimShot("wait 7.8 space wait 1 enter wait 2", dir / "count.png"));
    fs::remove_all(dir);
  }
  static void TearDownTestSuite() {
    delete menu_;
    delete count_;
    SDL_Quit();
  }

  // Shows `page` in a window of this size and gives the window's pixels as 0xRRGGBB.
  std::vector<uint32_t> Present(SdlPresenter& screen, const Page& page, Size size, uint64_t version) {
    SDL_SetWindowSize(screen.Window(), size.w, size.h);
    ShownPicture shown;
    shown.pixels = page.pixels.data();
    shown.width = page.width;
    shown.height = page.height;
    shown.rgb = page.rgb;
    shown.version = version;
    screen.Show(shown);
    screen.Redraw();
    screen.PresentNow();
    SDL_Surface* s = SDL_GetWindowSurface(screen.Window());
    std::vector<uint32_t> out;
    if (s == nullptr || s->format->BytesPerPixel != 4) return out;
    EXPECT_EQ(s->w, size.w);
    EXPECT_EQ(s->h, size.h);
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        Uint8 r, g, b;
        SDL_GetRGB(row[x], s->format, &r, &g, &b);
        out.push_back(static_cast<uint32_t>(r) << 16 | g << 8 | b);
      }
    }
    return out;
  }

  static Page* menu_;
  static Page* count_;
};
Page* CardBesidePicture::menu_ = nullptr;
Page* CardBesidePicture::count_ = nullptr;

// What the window should hold: the page enlarged by the window's scaler at the placement, the
// card at its place, black elsewhere.
std::vector<uint32_t> Expected(const Page& page, const ScreenLayout& layout, const OverlayImage* card, Size size) {
  std::vector<uint32_t> want(static_cast<size_t>(size.w) * size.h, 0);
  const PagePlacement& p = layout.page;
  if (p.width > 0) {
    PageScaler scaler;
    scaler.Place(page.width, page.height, p);
    std::array<uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = page.rgb[i];
    std::vector<uint32_t> picture(static_cast<size_t>(p.width) * p.height);
    scaler.Draw(page.pixels.data(), colours, picture.data(), static_cast<size_t>(p.width) * 4);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) want[static_cast<size_t>(p.y + y) * size.w + p.x + x] = picture[y * p.width + x] & 0xFFFFFF;
    }
  }
  if (card != nullptr) {
    for (int y = 0; y < card->height; ++y) {
      for (int x = 0; x < card->width; ++x) {
        want[static_cast<size_t>(layout.card.y + y) * size.w + layout.card.x + x] = card->argb[y * card->width + x] & 0xFFFFFF;
      }
    }
  }
  return want;
}

// How many pixels differ, and the first.
std::string Differences(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width) {
  if (got.size() != want.size()) return "sizes differ";
  size_t n = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && n++ == 0) first = i;
  }
  if (n == 0) return "";
  return std::to_string(n) + " pixels differ, the first at " + std::to_string(first % width) + "," +
         std::to_string(first / width);
}

TEST_F(CardBesidePicture, NeverOverlapsKeepsInsideTheMarginAndDrawsThePictureAsTheShot) {
  SdlPresenter screen;
  std::string error;
  ASSERT_TRUE(screen.Open("QUAFFLIN", &error)) << error;
  ASSERT_FALSE(screen.UsesRenderer());
  MachineClock clock;
  clock.origin = std::chrono::steady_clock::now();
  screen.Start(clock);
  const JoiningCardInfo info = FullCard();
  screen.SetOverlay(std::make_shared<Card>(info));
  uint64_t version = 1;
  for (const Size size : kSizes) {
    for (const Page* page : {menu_, count_}) {
      SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << " page 640x" << page->height);
      ASSERT_TRUE(screen.OverlayVisible());
      const std::vector<uint32_t> shown = Present(screen, *page, size, ++version);
      const ScreenLayout layout = screen.LastLayout();
      const ScreenRect picture{layout.page.x, layout.page.y, layout.page.width, layout.page.height};
      const ScreenRect& card = layout.card;
      ASSERT_FALSE(card.Empty()) << "no card";
      EXPECT_FALSE(card.Overlaps(picture));
      const int mx = OverscanMargin(size.w), my = OverscanMargin(size.h);
      EXPECT_GE(card.x, mx);
      EXPECT_GE(card.y, my);
      EXPECT_LE(card.x + card.width, size.w - mx);
      EXPECT_LE(card.y + card.height, size.h - my);
      EXPECT_GE(picture.x, 0);
      EXPECT_GE(picture.y, 0);
      EXPECT_LE(picture.x + picture.width, size.w);
      EXPECT_LE(picture.y + picture.height, size.h);
      EXPECT_LE(std::abs(picture.width * 3 - picture.height * 4), 4) << "not 4:3";
      // A bar that holds the card leaves the picture exactly where it is without one.
      const PagePlacement alone = PlacePage(size.w, size.h, page->width, page->height);
      const ScreenRect full{alone.x, alone.y, alone.width, alone.height};
      if (!card.Overlaps(full)) {
        EXPECT_EQ(layout.page, alone);
      }
      const OverlayImage image = DrawJoiningCard(info, size.w, size.h, layout.lying);
      EXPECT_EQ(card.width, image.width);
      EXPECT_EQ(card.height, image.height);
      EXPECT_EQ(Differences(shown, Expected(*page, layout, &image, size), size.w), "");

      // Hidden: the picture at its full size again, exactly as without a card.
      screen.ToggleOverlay();
      const std::vector<uint32_t> hidden = Present(screen, *page, size, ++version);
      EXPECT_EQ(screen.LastLayout().page, alone);
      EXPECT_TRUE(screen.LastLayout().card.Empty());
      EXPECT_EQ(Differences(hidden, Expected(*page, screen.LastLayout(), nullptr, size), size.w), "");
      screen.ToggleOverlay();
    }
  }
}

// The sizes asked for on a 1080-line screen, and never smaller than the card of one size was
// (the QR code's modules 4 pixels, the code 32 pixels a glyph, on a screen under 1440 lines).
TEST(JoiningCardSize, ReadableFromTheCouch) {
  const JoiningCardInfo info = FullCard();
  for (const Size size : {Size{1920, 1080}, Size{1080, 1920}}) {
    for (bool lying : {false, true}) {
      SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << (lying ? " lying" : " standing"));
      const OverlayImage card = DrawJoiningCard(info, size.w, size.h, lying);
      // The QR code with its quiet zone: the largest white square's side, read off the card.
      int best = 0;
      for (int y = 0; y < card.height; ++y) {
        int run = 0;
        for (int x = 0; x < card.width; ++x) {
          run = card.argb[y * card.width + x] == 0xFFFFFFFF ? run + 1 : 0;
          best = std::max(best, run);
        }
      }
      EXPECT_GE(best, 240);
      // Runs of rows holding a colour, as the lines of text in it stand: the code is the
      // tallest yellow one; the address the tallest white one that is not the QR code.
      auto tallest_band = [&](uint32_t colour, int below) {
        int tallest = 0, run = 0;
        for (int y = 0; y <= card.height; ++y) {
          bool any = false;
          for (int x = 0; y < card.height && x < card.width && !any; ++x) any = card.argb[y * card.width + x] == colour;
          if (any) {
            ++run;
            continue;
          }
          if (run < below) tallest = std::max(tallest, run);
          run = 0;
        }
        return tallest;
      };
      EXPECT_GE(tallest_band(0xFFFFFF55, 1000), 60) << "the code's digits";
      EXPECT_GE(tallest_band(0xFFFFFFFF, 150), 28) << "the address";
    }
  }
  // The card of one size was 192x252 at 1080 lines; this one is larger everywhere.
  for (const Size size : kSizes) {
    const CardShapes shapes = JoiningCardShapes(info, size.w, size.h);
    EXPECT_GE(shapes.standing.width, 192) << size.w << "x" << size.h;
    EXPECT_GE(shapes.standing.height, 252) << size.w << "x" << size.h;
  }
}

TEST(JoiningCardText, SaysWhoIsInAndWhenNoNetworkIsFound) {
  JoiningCardInfo info = FullCard();
  const std::vector<std::string> lines = JoiningCardLines(info);
  auto has = [&](const std::vector<std::string>& l, const std::string& t) {
    return std::find(l.begin(), l.end(), t) != l.end();
  };
  EXPECT_TRUE(has(lines, "http://192.168.100.200:8765/"));
  EXPECT_TRUE(has(lines, "http://10.20.30.40:8765/"));
  EXPECT_TRUE(has(lines, "CODE 0427"));
  EXPECT_TRUE(has(lines, "JOINED: 4"));
  EXPECT_TRUE(has(lines, "PLAYER 1 Anna - HERE"));
  // In the PC's glyphs: its own for a letter it has, '?' for one it has not.
  EXPECT_TRUE(has(lines, "PLAYER 4 Zo\x89 ? - HERE"));
  EXPECT_TRUE(has(lines, "PLAYER 2 - AWAY"));
  EXPECT_TRUE(has(lines, "A PHONE, NO NUMBER YET - HERE"));

  info.addresses.clear();
  info.players.clear();
  std::string said;
  for (const std::string& l : JoiningCardLines(info)) {
    EXPECT_EQ(l.find("http://"), std::string::npos) << l;
    if (l.rfind("JOIN", 0) != 0 && l.rfind("CODE", 0) != 0 && l.find("JOINED") == std::string::npos &&
        l.rfind("F2", 0) != 0) {
      said += (said.empty() ? "" : " ") + l;
    }
  }
  EXPECT_EQ(said, kNoLocalNetwork);
}

}  // namespace
}  // namespace quafflin
