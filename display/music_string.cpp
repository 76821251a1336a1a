/*
 * Turns a music string into note-queue entries, one for each successful call of Next. Next reads
 * commands until one yields an entry: a note gets its length from NoteUnits and its pitch from
 * NoteHz, and QueueNote splits it into a tone and a closing gap, which is held for the following
 * call. Setting commands change the caller's settings at once, so they act only on what is read
 * after them and outlast the string.
 */
#include "display/music_string.h"

#include <algorithm>

#include "display/command_text.h"
#include "display/errors.h"

namespace quafflin {
namespace {

// Octave 6 by semitone from C: the equal-tempered scale with A = 7040 Hz.
constexpr uint16_t kOctave6Hz[12] = {4186, 4435, 4699, 4978, 5274, 5588,
                                     5920, 6272, 6645, 7040, 7459, 7902};

// Semitones from C of the note letters A..G.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

constexpr int kUnitsPerWholeAtOneBeat = 96000;
constexpr int kMaxLength = 64;
constexpr int kMinTempo = 32;

}  // namespace

// Each octave down halves the octave 6 value: C of octave 4 is (4186 + 2) >> 2 = 1047. Octave 6
// returns early because its rounding shift would be negative.
uint16_t NoteHz(int octave, int semitone) {
  const int down = kHighestOctave - octave;
  const uint32_t top = kOctave6Hz[semitone];
  if (down == 0) return static_cast<uint16_t>(top);
  // Halves go up.
  return static_cast<uint16_t>((top + (1u << (down - 1))) >> down);
}

// At tempo 120 a quarter is 96000 / 480 = 200 units; one dot makes it 200 * 3 >> 1 = 300, two make
// it 200 * 7 >> 2 = 350.
int NoteUnits(int tempo, int length, int dots) {
  const uint64_t base = static_cast<uint64_t>(kUnitsPerWholeAtOneBeat / (tempo * length));
  // Each dot adds half of the previous addition: base * (2 - 2^-k), rounded down. Past 30
  // dots the additions are far below a unit and the sum no longer changes.
  const int k = std::min(dots, 30);
  return static_cast<int>((base * ((uint64_t{1} << (k + 1)) - 1)) >> k);
}

char MusicStringReader::Peek() { return AtEnd() ? '\0' : Upper(text_[pos_]); }

char MusicStringReader::Take() {
  const char c = Peek();
  if (pos_ < text_.size()) ++pos_;
  return c;
}

// Leaves *value alone when no number follows, so a note keeps the default length; a malformed
// number raises the error.
bool MusicStringReader::ReadNumber(int* value) {
  int32_t v = 0;
  switch (CommandText::ReadNumber(v)) {
    case NumberRead::kNumber: *value = v; return true;
    case NumberRead::kNone: return false;
    case NumberRead::kMalformed: break;
  }
  IllegalFunctionCall();
}

int MusicStringReader::RequireNumber() {
  int v = 0;
  if (!ReadNumber(&v)) IllegalFunctionCall();
  return v;
}

// 200 units split into 175 and 25 when normal, 150 and 50 when staccato. Both parts round down, so
// 5 units played normal give a tone of 4 and no gap entry.
void MusicStringReader::QueueNote(int octave, int semitone, int length, int dots) {
  const int d = NoteUnits(settings_.tempo, length, dots);
  int tone = d;
  int gap = 0;
  switch (settings_.articulation) {
    case Articulation::kNormal: tone = 7 * d / 8; gap = d / 8; break;
    case Articulation::kStaccato: tone = 3 * d / 4; gap = d / 4; break;
    case Articulation::kLegato: break;
  }
  held_[0] = {NoteEntry::kTone, static_cast<uint16_t>(std::max(tone, 1)), NoteHz(octave, semitone)};
  held_count_ = 1;
  if (gap > 0) held_[held_count_++] = {NoteEntry::kGap, static_cast<uint16_t>(gap), 0};
}

bool MusicStringReader::Next(NoteEntry* entry) {
  if (held_next_ < held_count_) {
    *entry = held_[held_next_++];
    return true;
  }
  held_count_ = held_next_ = 0;
  while (held_count_ == 0) {
    if (AtEnd()) return false;
    const char c = Take();
    int n = 0;
    switch (c) {
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
        int semitone = kLetterSemitone[c - 'A'];
        const char mark = Peek();
        if (mark == '#' || mark == '+') {
          // Refusing B sharp here and C flat below also keeps the semitone within 0..11, the range
          // of kOctave6Hz.
          if (c == 'B' || c == 'E') IllegalFunctionCall();
          Take();
          ++semitone;
        } else if (mark == '-') {
          if (c == 'C' || c == 'F') IllegalFunctionCall();
          Take();
          --semitone;
        }
        int length = settings_.length;
        // A length written here holds for this note only; settings_.length stays as it was.
        if (ReadNumber(&length) && (length < 1 || length > kMaxLength)) IllegalFunctionCall();
        int dots = 0;
        while (Peek() == '.') {
          Take();
          ++dots;
        }
        QueueNote(settings_.octave, semitone, length, dots);
        break;
      }
      case 'N':
        n = RequireNumber();
        if (n < 0 || n > kHighestNoteNumber) IllegalFunctionCall();
        if (n == 0) {
          // A rest: silence for the whole length, with no gap after it.
          held_[0] = {NoteEntry::kTone,
                      static_cast<uint16_t>(NoteUnits(settings_.tempo, settings_.length)), 0};
          held_count_ = 1;
        } else {
          // N46 gives octave 45 / 12 = 3 and semitone 45 % 12 = 9, an A at 880 Hz.
          QueueNote((n - 1) / 12, (n - 1) % 12, settings_.length, 0);
        }
        break;
      case 'O':
        n = RequireNumber();
        if (n < kLowestOctave || n > kHighestOctave) IllegalFunctionCall();
        settings_.octave = n;
        break;
      case 'T':
        // Only the low byte of the number counts.
        n = RequireNumber() & 0xFF;
        // T300 has become 44 and passes, while T256 has become 0 and is refused.
        if (n < kMinTempo) IllegalFunctionCall();
        settings_.tempo = n;
        break;
      case 'L':
        n = RequireNumber();
        if (n < 1 || n > kMaxLength) IllegalFunctionCall();
        settings_.length = n;
        break;
      case 'M':
        switch (Take()) {
          case 'F': settings_.foreground = true; break;
          case 'B': settings_.foreground = false; break;
          case 'N': settings_.articulation = Articulation::kNormal; break;
          case 'L': settings_.articulation = Articulation::kLegato; break;
          case 'S': settings_.articulation = Articulation::kStaccato; break;
          default: IllegalFunctionCall();
        }
        break;
      default:
        IllegalFunctionCall();
    }
  }
  *entry = held_[held_next_++];
  return true;
}

// A fault loses the entries collected so far, but settings changed before it stay changed.
std::vector<NoteEntry> ReadMusicString(std::string_view text, MusicSettings& settings) {
  MusicStringReader reader(text, settings);
  std::vector<NoteEntry> out;
  NoteEntry e;
  while (reader.Next(&e)) out.push_back(e);
  return out;
}

}  // namespace quafflin
