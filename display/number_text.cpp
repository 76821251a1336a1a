/*
 * Keeps the sign's place filled: 5 becomes " 5", -5 becomes "-5".
 */
#include "display/number_text.h"

namespace quafflin {

std::string NumberText(int v) { return v >= 0 ? " " + std::to_string(v) : std::to_string(v); }

}  // namespace quafflin
