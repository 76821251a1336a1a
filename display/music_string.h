#pragma once
// The music-string language: notes, rests, tempo, lengths, octave, articulation and mode.
// The interpreter is pure: it reads a text against the music settings, changes the
// settings as it goes and hands out the note-queue entries one by one, so that the caller
// can wait for room between two entries. Invalid text raises "Illegal function call".

#include <cstdint>
#include <string_view>
#include <vector>

#include "display/command_text.h"

namespace quafflin {

enum class Articulation : uint8_t { kNormal, kLegato, kStaccato };

// The music state of the whole run; every string starts from what the last one left.
struct MusicSettings {
  bool foreground = true;  // MF; MB makes it false
  int tempo = 120;         // quarter notes per minute, 32..255
  int length = 4;          // default note length: 1 whole, 2 half, 4 quarter ... 64
  int octave = 4;          // 0..6
  Articulation articulation = Articulation::kNormal;
};

// One entry of the note queue. A tone entry is a note or a rest (hz 0); a gap is the
// silence that ends a note. Units: an entry sounds for units + units/2 player ticks.
struct NoteEntry {
  enum Kind : uint8_t { kTone, kGap };
  Kind kind = kTone;
  uint16_t units = 0;
  uint16_t hz = 0;  // 0 = silence

  bool operator==(const NoteEntry&) const = default;
};

inline constexpr int kLowestOctave = 0;
inline constexpr int kHighestOctave = 6;
inline constexpr int kHighestNoteNumber = 84;  // N1..N84: seven octaves from C of octave 0

// The frequency of a note: octave 0..6, semitone 0..11 counted from C.
uint16_t NoteHz(int octave, int semitone);

// The length of a note or rest in units: 96000 / (tempo x length), each dot adding half of
// what the length or the previous dot added.
int NoteUnits(int tempo, int length, int dots = 0);

class MusicStringReader : private CommandText {
 public:
  // Reads `text` against `settings`, which it changes as the commands come (the reader
  // keeps a reference; both must outlive it).
  MusicStringReader(std::string_view text, MusicSettings& settings)
      : CommandText(text), settings_(settings) {}

  // The next entry to queue; false at the end of the text. Throws ProgramError.
  bool Next(NoteEntry* entry);

 private:
  char Peek();  // the next non-blank character, upper case; 0 at the end
  char Take();
  bool ReadNumber(int* value);  // false when no number follows
  int RequireNumber();
  void QueueNote(int octave, int semitone, int length, int dots);

  MusicSettings& settings_;
  NoteEntry held_[2];  // the entries of the note just read, handed out one by one
  int held_count_ = 0;
  int held_next_ = 0;
};

// The whole text at once: every entry it queues, in order. Throws ProgramError.
std::vector<NoteEntry> ReadMusicString(std::string_view text, MusicSettings& settings);

}  // namespace quafflin
