/*
 * Sends events to the current display's machine while it traces, and turns bytes and modes into
 * printable text.
 */
#include "display/trace.h"

#include <cstdio>

#include "display/display_state.h"

namespace quafflin {

// HaveDisplay() goes first, so Display() is not called without a display.
bool Tracing() { return HaveDisplay() && Display().machine.Tracing(); }

void TraceEvent(const std::string& event) {
  if (Tracing()) Display().machine.Trace(event);
}

std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    // Escaping the backslash too keeps a literal \x41 distinct from an escaped byte.
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (!IsPrintableAscii(ch)) {
      out += ByteEscape(ch);
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

std::string ByteEscape(unsigned char byte) {
  // Four characters and the terminator fit: byte 10 becomes \x0A.
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", byte);
  return buf;
}

const char* ModeName(ScreenMode mode) {
  switch (mode) {
    case Mode640x350: return "640x350";
    case Mode640x480: return "640x480";
    case TextMode: return "text";
  }
  return "?";
}

}  // namespace quafflin
