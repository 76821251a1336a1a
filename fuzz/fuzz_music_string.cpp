// Random texts through the music-string interpreter. Each line is one string, read in
// turn against the same settings as the program's strings are. The only way out of a
// string is the program's own "Illegal function call"; any crash, hang, sanitizer report
// or entry or setting out of its range is a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display/errors.h"
#include "display/music_string.h"

namespace {

using quafflin::MusicSettings;
using quafflin::NoteEntry;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckEntry(const NoteEntry& e) {
  Check(e.kind == NoteEntry::kTone || e.kind == NoteEntry::kGap);
  Check(e.units >= 1 && e.units <= 6000);  // a whole note at tempo 32 with all its dots
  Check(e.hz == 0 || (e.kind == NoteEntry::kTone && e.hz >= 65 && e.hz <= 7902));
}

void CheckSettings(const MusicSettings& s) {
  Check(s.tempo >= 32 && s.tempo <= 255);
  Check(s.length >= 1 && s.length <= 64);
  Check(s.octave >= 0 && s.octave <= 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  MusicSettings settings;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(all.find('\n', start), all.size());
    const std::string_view text = all.substr(start, end - start);
    try {
      quafflin::MusicStringReader reader(text, settings);
      NoteEntry e;
      size_t entries = 0;
      while (reader.Next(&e)) {
        CheckEntry(e);
        // At most a tone and a gap for each character read.
        Check(++entries <= 2 * text.size());
      }
    } catch (const quafflin::ProgramError& error) {
      Check(std::string_view(error.what()) == quafflin::kIllegalFunctionCall);
    }
    CheckSettings(settings);
    if (end == all.size()) break;
    start = end + 1;
  }
  return 0;
}
