// Stand-in until the card faces land: a grey face and the trace line.
#include "cards/card_face.h"

#include <string>

#include "display/raster.h"
#include "display/trace.h"

namespace quafflin {

void DrawCard(double x, double y, int card) {
  FillBox(x + 1, y + 1, x + 69, y + 119, 7);
  if (Tracing()) {
    TraceEvent("card " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
               " " + std::to_string(card));
  }
}

}  // namespace quafflin
