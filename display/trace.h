#pragma once
// Events for the headless runner's trace. Cheap to call when nobody listens.

#include <string>
#include <string_view>

#include "display/screen.h"

namespace quafflin {

bool Tracing();
void TraceEvent(const std::string& event);
// A text in double quotes, with \" \\ and \xNN for bytes outside printable ASCII.
std::string QuoteText(std::string_view text);
// Whether a byte is shown as it is in a quoted text: printable ASCII, space to "~".
bool IsPrintableAscii(unsigned char byte);
// A byte as a quoted text shows one it cannot show as it is: \xNN, in upper-case hex digits.
std::string ByteEscape(unsigned char byte);
const char* ModeName(ScreenMode mode);

}  // namespace quafflin
