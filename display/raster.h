#pragma once
// The raster primitives: lines, box outlines, filled boxes, single pixels and image blocks.
//
// Each comes twice. The core works on any Page with whole pixel coordinates and a colour
// number 0..15, clips silently and touches no shared state, so a test can run it on a tiny
// page. The program-facing form, with the program's name and real arguments, rounds the
// coordinates, reduces the colour, draws on the active page and leaves the shared pen and
// drawing colour where the next drawing-command string expects them:
//
//   DrawLine, DrawBox, FillBox   pen on the second point; drawing colour := colour
//   SetPixel                     pen on the point;        drawing colour := colour
//   GetBlock                     pen on the second corner; colour unchanged
//   PutBlock                     pen on the top-left point; colour unchanged
//
// Outlines drawn with these lines are flood-filled afterwards, so the line rule fixes every
// pixel: minor-axis steps come a quarter pixel earlier than the midpoint rule puts them.

#include <cstddef>  // page.h uses size_t
#include <cstdint>
#include <vector>

#include "display/page.h"

namespace quafflin {

// A rectangle of colour numbers saved from a page, row by row.
struct BlockImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// How PutBlock combines an image pixel i with the page pixel p.
enum PutAction {
  PutOr,       // p OR i
  PutAnd,      // p AND i
  PutInverse,  // (NOT i) AND 15
  PutReplace,  // i
  PutXor,      // p XOR i
};

// --- cores on an explicit page ----------------------------------------------------------

// Both end pixels included; the same pixels whichever end comes first. The part off the page
// is cut away before stepping, so the cost follows the visible length, not the full one; the
// pixels left are exactly those of the uncut line that lie on the page.
void DrawLine(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour);
void DrawBox(Page& page, int x1, int y1, int x2, int y2, int colour);
// Every pixel between the corners, both included, in either order of the corners.
void FillBox(Page& page, int x1, int y1, int x2, int y2, int colour);
void SetPixel(Page& page, int x, int y, int colour);
// "Illegal function call" unless the rectangle lies wholly on the page.
BlockImage GetBlock(const Page& page, int x1, int y1, int x2, int y2);
// "Illegal function call" unless the image, with its top-left pixel at (x, y), lies wholly on
// the page.
void PutBlock(Page& page, int x, int y, const BlockImage& image, PutAction action);

// --- the program's operations on the active page ------------------------------------------

void DrawLine(double x1, double y1, double x2, double y2, long long colour);
void DrawBox(double x1, double y1, double x2, double y2, long long colour);
void FillBox(double x1, double y1, double x2, double y2, long long colour);
void SetPixel(double x, double y, long long colour);
BlockImage GetBlock(double x1, double y1, double x2, double y2);
void PutBlock(double x, double y, const BlockImage& image, PutAction action);

}  // namespace quafflin
