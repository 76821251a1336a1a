/*
 * Saves the shown picture as a PNG or a PGM file. Both writers first turn the picture into a frame
 * of one byte per pixel, so a picture without pixels takes the same path as one with them. The PGM
 * stores the colour numbers as they are, while the PNG looks each one up in the picture's palette.
 */
#include "machine/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace quafflin {
namespace {

// Text mode shows no pixels; a shot of it is a black 640x350 picture.
struct Frame {
  int width, height;
  std::vector<uint8_t> fallback;
  // Points either into the caller's picture, which must outlive the frame, or into `fallback`. A
  // move keeps the vector's buffer and so this pointer; a copy would still point into the
  // original.
  const uint8_t* pixels;
};

Frame FrameOf(const ShownPicture& pic) {
  if (pic.pixels != nullptr) return {pic.width, pic.height, {}, pic.pixels};
  Frame f{640, 350, std::vector<uint8_t>(640 * 350, 0), nullptr};
  f.pixels = f.fallback.data();
  return f;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePgm(const std::string& path, const ShownPicture& picture, std::string* error) {
  Frame f = FrameOf(picture);
  std::unique_ptr<FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  // The maximum value 15 is below 256, so each sample takes one byte and the frame can be written
  // as it stands.
  std::fprintf(out.get(), "P5\n%d %d\n15\n", f.width, f.height);
  const size_t n = static_cast<size_t>(f.width) * f.height;
  if (std::fwrite(f.pixels, 1, n, out.get()) != n) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const ShownPicture& picture, std::string* error) {
  Frame f = FrameOf(picture);
  std::unique_ptr<FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    *error = "out of memory writing " + path;
    return false;
  }
  // Allocated before setjmp, so a jump back from libpng skips no construction and the return below
  // still frees the row.
  std::vector<uint8_t> row(static_cast<size_t>(f.width) * 3);
  // libpng reports an error by jumping back here with a nonzero value, so the calls below need no
  // checks of their own.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "cannot write " + path;
    return false;
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, f.width, f.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* src = f.pixels + static_cast<size_t>(y) * f.width;
    for (int x = 0; x < f.width; ++x) {
      // The mask keeps the index within 16 colours. A colour of 0xFFAA00 becomes the bytes 255,
      // 170, 0.
      const uint32_t rgb = picture.rgb[src[x] & 15];
      row[3 * x] = static_cast<uint8_t>(rgb >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(rgb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace quafflin
