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
const char* ModeName(ScreenMode mode);

}  // namespace quafflin
