#pragma once
// What quafflin-sim says about itself: the one-line usage of an error, and --help's whole text
// (the options, every word of the key script, every word of the trace, the exit statuses).

#include <string>

namespace quafflin {

std::string SimUsage();     // one line, without a new line
std::string SimHelpText();  // ends in a new line

}  // namespace quafflin
