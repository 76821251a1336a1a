/*
 * Turns a shown picture into a whole PGM or PNG file. Each writer takes a Frame from FrameOf,
 * opens an OutputFile, streams the pixels to it and passes the outcome to Finish, which commits
 * the file or removes it. The stream belongs to the OutputFile, so nothing here closes it.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/output_file.h"
#include "tools/sim_script.h"

namespace quafflin {
namespace {

// Text mode shows no pixels; a shot of it is a black 640x350 picture.
struct Frame {
  int width, height;
  std::vector<uint8_t> fallback;
  // Points into the picture's own memory or into fallback. Returning or moving a Frame keeps it
  // right, since a moved vector keeps its buffer; a copied Frame would still point into the first
  // one's fallback.
  const uint8_t* pixels;
};

Frame FrameOf(const ShownPicture& pic) {
  if (pic.pixels != nullptr) return {pic.width, pic.height, {}, pic.pixels};
  Frame f{640, 350, std::vector<uint8_t>(640 * 350, 0), nullptr};
  f.pixels = f.fallback.data();
  return f;
}

std::string CannotWrite(const std::string& path, int error_number) {
  return "cannot write " + ShownWord(path) + ": " + std::strerror(error_number);
}

// The file open for writing, or null with the reason.
FILE* OpenOutput(OutputFile& file, const std::string& path, std::string* error) {
  FILE* out = file.Open(error) ? file.Stream() : nullptr;
  if (!out) *error = CannotWrite(path, errno);
  return out;
}

// Gives the file its name when everything was written; otherwise removes it. False with the
// reason when any write of the file failed (the close is checked too: a full disk may show only
// there).
bool Finish(OutputFile& out, bool written, const std::string& path, std::string* error) {
  if (!written) {
    // Read before Discard, whose own close and unlink can change errno; a failure that set none is
    // reported as EIO.
    const int saved = errno != 0 ? errno : EIO;
    out.Discard();
    *error = CannotWrite(path, saved);
    return false;
  }
  std::string why;
  if (out.Commit(&why)) return true;
  *error = "cannot write " + ShownWord(path) + ": " + why;
  return false;
}

}  // namespace

bool WritePgm(const std::string& path, const ShownPicture& picture, std::string* error) {
  Frame f = FrameOf(picture);
  OutputFile file(path);
  FILE* out = OpenOutput(file, path, error);
  if (!out) return false;
  const size_t n = static_cast<size_t>(f.width) * f.height;
  // Cleared so that Finish does not report a stale error from an earlier call.
  errno = 0;
  const bool written = std::fprintf(out, "P5\n%d %d\n15\n", f.width, f.height) > 0 &&
                       std::fwrite(f.pixels, 1, n, out) == n;
  return Finish(file, written, path, error);
}

bool WritePng(const std::string& path, const ShownPicture& picture, std::string* error) {
  Frame f = FrameOf(picture);
  OutputFile file(path);
  FILE* out = OpenOutput(file, path, error);
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    file.Discard();
    *error = "out of memory writing " + ShownWord(path);
    return false;
  }
  // Made before setjmp, so that an error's jump back does not pass over the vector's construction
  // and its memory is still freed on return.
  std::vector<uint8_t> row(static_cast<size_t>(f.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Finish(file, false, path, error);
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, f.width, f.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* src = f.pixels + static_cast<size_t>(y) * f.width;
    for (int x = 0; x < f.width; ++x) {
      // The mask keeps the index within 0..15; a palette value of 0xFFAA00 gives the bytes 255,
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
  // Reached only when libpng raised no error; bytes still buffered in the stream are checked by
  // the commit.
  return Finish(file, true, path, error);
}

}  // namespace quafflin
