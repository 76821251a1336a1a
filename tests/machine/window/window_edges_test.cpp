// The window's edges without a window: the page in the window's pixels, the runner's picture
// files read back, and the keyboard's presses and typed text as the program's key texts.
#include <gtest/gtest.h>
#include <png.h>

#include <SDL.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/window/sdl_keys.h"
#include "tests/support/test_files.h"
#include "tools/png_writer.h"

namespace quafflin {
namespace {

namespace fs = std::filesystem;

// A palette whose 16 entries differ in every channel, so a colour taken for another shows.
std::array<uint32_t, 16> TestPalette() {
  // The top byte of each entry stays 0, as the largest red is 15 * 16 + 1 = 241. Entry 0 comes to
  // 0x01FF03 and entry 15 to 0xF13C6C, so colour 0 is not zero here, and a writer that put plain
  // zeros for it would be caught.
  std::array<uint32_t, 16> rgb{};
  for (uint32_t c = 0; c < 16; ++c) rgb[c] = (c * 16 + 1) << 16 | (255 - c * 13) << 8 | (c * 7 + 3);
  return rgb;
}

// Every colour number on each row, in a different order per row.
std::vector<uint8_t> AllColoursPage(int width, int height) {
  std::vector<uint8_t> page(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // A row starts 5 colours further on than the one above, so a row read from a wrong offset
    // shows: at width 19 the pixel (0, 1) is 5, where a count running on from row 0 would give 19
    // % 16 = 3. The width has to be at least 16 for a row to hold every colour.
    for (int x = 0; x < width; ++x) page[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + 5 * y) % 16);
  }
  return page;
}

TEST(PageToArgbTest, EveryColourThroughThePaletteOpaqueAndThePaddingLeftAlone) {
  constexpr int kW = 19, kH = 4;
  constexpr size_t kPitchWords = kW + 5;  // rows padded as a texture's often are
  // Its top byte is 0x12, so a word left alone cannot be mistaken for an opaque pixel, whose top
  // byte is 0xFF.
  constexpr uint32_t kUntouched = 0x12345678;
  const std::array<uint32_t, 16> rgb = TestPalette();
  const std::vector<uint8_t> page = AllColoursPage(kW, kH);
  std::vector<uint32_t> out(kPitchWords * kH, kUntouched);
  // The pitch is passed in bytes, 24 words * 4 = 96, while the checks below index the same buffer
  // in words.
  PageToArgb(page.data(), kW, kH, rgb, out.data(), kPitchWords * sizeof(uint32_t));
  for (int y = 0; y < kH; ++y) {
    for (size_t x = 0; x < kPitchWords; ++x) {
      const uint32_t got = out[y * kPitchWords + x];
      if (x < static_cast<size_t>(kW)) {
        // The palette entries carry no alpha, so the expected word gets its 0xFF here.
        EXPECT_EQ(got, 0xFF000000u | rgb[page[y * kW + x]]) << x << "," << y;
      } else {
        EXPECT_EQ(got, kUntouched) << "padding at " << x << "," << y;
      }
    }
  }
}

// Reads a PNG back with libpng as 8-bit RGB.
struct ReadPng {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Gives nothing when libpng cannot open or decode the file, so callers check the result before
// they look at a pixel.
std::optional<ReadPng> ReadPngFile(const std::string& path) {
  png_image image{};
  // libpng's simplified reader wants a zeroed structure with the version filled in before the
  // first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Set between the two read calls: the first fills in the file's own format, and this asks the
  // second to convert to three bytes a pixel. PNG_IMAGE_SIZE below depends on it as well, so the
  // buffer is sized only afterwards.
  image.format = PNG_FORMAT_RGB;
  ReadPng out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, top row first, so pixel i starts at byte
  // 3 * i. The last argument is a colour map, which an RGB format does not use.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return std::nullopt;
  return out;
}

class PictureFilesTest : public ::testing::Test {
 protected:
  // Named after the running test, so tests of this fixture do not share a directory and one's
  // TearDown cannot remove another's files.
  fs::path dir = TestFilePath(std::string("pictures-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  // Runs after a failed ASSERT in the test body too, so a failing test leaves no pictures behind.
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PictureFilesTest, APngReadsBackAsThePaletteColoursOfEachPixel) {
  // 33 is two rounds of the 16 colours and one pixel more. Being odd, it would leave half a byte
  // at the end of each row if two pixels were packed to a byte.
  constexpr int kW = 33, kH = 7;
  const std::vector<uint8_t> page = AllColoursPage(kW, kH);
  ShownPicture picture;
  picture.pixels = page.data();
  picture.width = kW;
  picture.height = kH;
  picture.rgb = TestPalette();
  const std::string path = (dir / "all.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, picture, &error)) << error;
  const auto read = ReadPngFile(path);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->width, kW);
  ASSERT_EQ(read->height, kH);
  for (int i = 0; i < kW * kH; ++i) {
    const uint32_t want = picture.rgb[page[i]];
    const uint32_t got = read->rgb[3 * i] << 16 | read->rgb[3 * i + 1] << 8 | read->rgb[3 * i + 2];
    // ASSERT rather than EXPECT, so a shifted picture reports its first wrong pixel and not all
    // 231.
    ASSERT_EQ(got, want) << "pixel " << i;
  }
}

TEST_F(PictureFilesTest, TextModeIsABlackPictureOfTheEgaSizeInBothFormats) {
  ShownPicture text_mode;  // no pixels
  text_mode.rgb = TestPalette();
  std::string error;
  const std::string png = (dir / "text.png").string(), pgm = (dir / "text.pgm").string();
  ASSERT_TRUE(WritePng(png, text_mode, &error)) << error;
  ASSERT_TRUE(WritePgm(pgm, text_mode, &error)) << error;
  const auto read = ReadPngFile(png);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 640);
  EXPECT_EQ(read->height, 350);
  // What counts as black is palette entry 0, which in TestPalette is 0x01FF03: the PNG has to go
  // through the palette even when there are no pixels to look up.
  const uint32_t black = text_mode.rgb[0];
  for (size_t i = 0; i < read->rgb.size(); i += 3) {
    ASSERT_EQ(uint32_t{read->rgb[i]} << 16 | read->rgb[i + 1] << 8 | read->rgb[i + 2], black) << i;
  }
  std::ifstream in(pgm, std::ios::binary);
  // The empty braces make the end-of-stream iterator, so the whole file is read, zero bytes
  // included.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string header = "P5\n640 350\n15\n";
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  // Header plus one byte a pixel, 224000 of them. Without this check a file cut off after its
  // header would satisfy the search for a nonzero byte below.
  EXPECT_EQ(bytes.size(), header.size() + 640u * 350u);
  EXPECT_EQ(bytes.find_first_not_of('\0', header.size()), std::string::npos);
}

TEST_F(PictureFilesTest, APgmHoldsTheColourNumbers) {
  constexpr int kW = 16, kH = 3;
  const std::vector<uint8_t> page = AllColoursPage(kW, kH);
  ShownPicture picture{page.data(), kW, kH, TestPalette(), 1};
  const std::string path = (dir / "all.pgm").string();
  std::string error;
  ASSERT_TRUE(WritePgm(path, picture, &error)) << error;
  // Binary mode matters here: the page holds the colours 10 and 13, which are line feed and
  // carriage return and could be translated in text mode.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string header = "P5\n16 3\n15\n";
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  // The bytes are the colour numbers themselves, neither scaled nor put through the palette:
  // colour 15 stays 15, the maximum the header gives.
  EXPECT_EQ(bytes.substr(header.size()), std::string(page.begin(), page.end()));
}

// --- the keyboard -------------------------------------------------------------------------------

SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  // Zeroed first, so the fields not set here are the same for every case. With the default
  // modifier Num Lock counts as off.
  SDL_Keysym k{};
  k.scancode = scancode;
  k.sym = sym;
  k.mod = mod;
  return k;
}

// The braces build the text from two characters. Made from a C string, it would end at the leading
// zero and be empty. Scan(72) is a zero byte followed by 'H'.
std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

TEST(WindowKeysTest, PressesBecomeTheProgramsKeyTexts) {
  struct Case {
    const char* name;
    SDL_Keysym key;
    std::optional<std::string> text;  // nothing: the key's character comes as typed text
  };
  // Where a row expects nothing, the character is left to typed text; a press that gave it too
  // would enter it twice. The control codes are the letter's place in the alphabet: A is 1, C is 3
  // with or without Shift, Z is 26 or 0x1a. Keypad rows with Num Lock off expect the same codes as
  // the cursor keys, 7 and Home both giving 71.
  const Case cases[] = {
      {"Enter", Key(SDL_SCANCODE_RETURN, SDLK_RETURN), "\r"},
      {"keypad Enter", Key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM), "\r"},
      {"Escape", Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), "\x1b"},
      {"Backspace", Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), "\b"},
      {"Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB), "\t"},
      {"Shift+Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), Scan(15)},
      {"Up", Key(SDL_SCANCODE_UP, SDLK_UP), Scan(72)},
      {"Down", Key(SDL_SCANCODE_DOWN, SDLK_DOWN), Scan(80)},
      {"Left", Key(SDL_SCANCODE_LEFT, SDLK_LEFT), Scan(75)},
      {"Right", Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT), Scan(77)},
      {"Home", Key(SDL_SCANCODE_HOME, SDLK_HOME), Scan(71)},
      {"End", Key(SDL_SCANCODE_END, SDLK_END), Scan(79)},
      {"Page Up", Key(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Scan(73)},
      {"Page Down", Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), Scan(81)},
      {"Insert", Key(SDL_SCANCODE_INSERT, SDLK_INSERT), Scan(82)},
      {"Delete", Key(SDL_SCANCODE_DELETE, SDLK_DELETE), Scan(83)},
      {"F1", Key(SDL_SCANCODE_F1, SDLK_F1), Scan(59)},
      {"F10", Key(SDL_SCANCODE_F10, SDLK_F10), Scan(68)},
      {"F12 is no PC key", Key(SDL_SCANCODE_F12, SDLK_F12), std::nullopt},
      // The keypad: the cursor block with Num Lock off, digits as typed text with it on.
      {"keypad 8, Num Lock off", Key(SDL_SCANCODE_KP_8, SDLK_KP_8), Scan(72)},
      {"keypad 2, Num Lock off", Key(SDL_SCANCODE_KP_2, SDLK_KP_2), Scan(80)},
      {"keypad 4, Num Lock off", Key(SDL_SCANCODE_KP_4, SDLK_KP_4), Scan(75)},
      {"keypad 6, Num Lock off", Key(SDL_SCANCODE_KP_6, SDLK_KP_6), Scan(77)},
      {"keypad 7, Num Lock off", Key(SDL_SCANCODE_KP_7, SDLK_KP_7), Scan(71)},
      {"keypad 1, Num Lock off", Key(SDL_SCANCODE_KP_1, SDLK_KP_1), Scan(79)},
      {"keypad 9, Num Lock off", Key(SDL_SCANCODE_KP_9, SDLK_KP_9), Scan(73)},
      {"keypad 3, Num Lock off", Key(SDL_SCANCODE_KP_3, SDLK_KP_3), Scan(81)},
      {"keypad 0, Num Lock off", Key(SDL_SCANCODE_KP_0, SDLK_KP_0), Scan(82)},
      {"keypad point, Num Lock off", Key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), Scan(83)},
      {"keypad 5, Num Lock off", Key(SDL_SCANCODE_KP_5, SDLK_KP_5), Scan(76)},
      {"keypad 8, Num Lock on", Key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), std::nullopt},
      {"keypad 5, Num Lock on", Key(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM), std::nullopt},
      {"keypad point, Num Lock on", Key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), std::nullopt},
      // Ctrl with a letter is the control code; with Alt as well, or Shift alone, it is not.
      {"Ctrl+A", Key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), "\x01"},
      {"Ctrl+Z", Key(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), "\x1a"},
      {"Ctrl+Shift+C", Key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT), "\x03"},
      {"Ctrl+Alt+A", Key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT), std::nullopt},
      {"Ctrl+1", Key(SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL), std::nullopt},
      {"Shift+A", Key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), std::nullopt},
      {"a", Key(SDL_SCANCODE_A, SDLK_a), std::nullopt},
      {"Ctrl+Up", Key(SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL), Scan(72)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyTextOf(c.key), c.text) << c.name;
  }
}

TEST(WindowKeysTest, TypedTextBecomesCodePage437Characters) {
  struct Case {
    const char* name;
    const char* utf8;
    // One text for each character, in typing order.
    std::vector<std::string> keys;
  };
  // Some literals are split in two, as in "\xC3" "a", because a hex escape takes in every hex
  // digit after it and would swallow the letter. A broken sequence costs one question mark and
  // leaves the next character intact, and a valid character outside the set gives one question
  // mark however many bytes it has: the euro sign's three bytes become a single one.
  const Case cases[] = {
      {"ASCII", "aZ7?", {"a", "Z", "7", "?"}},
      {"space", " ", {" "}},
      {"accented letters", "\xC3\xA9\xC3\xBC\xC3\x87", {"\x82", "\x81", "\x80"}},
      {"pound sign", "\xC2\xA3", {"\x9C"}},
      {"box drawing", "\xE2\x95\x90", {"\xCD"}},
      {"Greek", "\xCE\xB1\xCE\xA3", {"\xE0", "\xE4"}},
      {"no-break space", "\xC2\xA0", {"\xFF"}},
      {"outside the PC's set", "\xE2\x82\xAC\xE6\x97\xA5", {"?", "?"}},
      {"four bytes", "\xF0\x9F\x8D\xBA", {"?"}},
      {"malformed, then ASCII", "\xC3" "a", {"?", "a"}},
      {"a stray continuation byte", "\x80" "b", {"?", "b"}},
      {"control characters come as presses", "a\x01\x7F" "b\t", {"a", "b"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyTextsOfTyped(c.utf8), c.keys) << c.name;
  }
}

}  // namespace
}  // namespace quafflin
