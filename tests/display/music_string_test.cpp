// The music-string interpreter: entries, settings and errors, as tables of strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/errors.h"
#include "display/music_string.h"
#include "tests/support/case_names.h"

namespace quafflin {
namespace {

NoteEntry Tone(uint16_t units, uint16_t hz) { return {NoteEntry::kTone, units, hz}; }
NoteEntry Gap(uint16_t units) { return {NoteEntry::kGap, units, 0}; }
NoteEntry Rest(uint16_t units) { return {NoteEntry::kTone, units, 0}; }

std::string Describe(const std::vector<NoteEntry>& entries) {
  std::string out;
  for (const NoteEntry& e : entries) {
    out += e.kind == NoteEntry::kGap ? "gap " : "tone ";
    out += std::to_string(e.units) + "/" + std::to_string(e.hz) + " ";
  }
  return out;
}

TEST(NoteHzTest, MatchesTheOctaveTable) {
  const uint16_t octave6[12] = {4186, 4435, 4699, 4978, 5274, 5588,
                                5920, 6272, 6645, 7040, 7459, 7902};
  const uint16_t octave4[12] = {1047, 1109, 1175, 1245, 1319, 1397,
                                1480, 1568, 1661, 1760, 1865, 1976};
  const uint16_t octave2[12] = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(NoteHz(6, n), octave6[n]) << n;
    EXPECT_EQ(NoteHz(4, n), octave4[n]) << n;
    EXPECT_EQ(NoteHz(2, n), octave2[n]) << n;
  }
  // Halves go up: 4186 / 64 = 65.4, 4978 / 2 = 2489, 4435 / 32 = 138.6.
  EXPECT_EQ(NoteHz(0, 0), 65);
  EXPECT_EQ(NoteHz(5, 3), 2489);
  EXPECT_EQ(NoteHz(1, 1), 139);
}

TEST(NoteUnitsTest, LengthsAndDots) {
  EXPECT_EQ(NoteUnits(120, 4), 200);
  EXPECT_EQ(NoteUnits(240, 4), 100);
  EXPECT_EQ(NoteUnits(120, 2), 400);
  EXPECT_EQ(NoteUnits(120, 6), 133);
  EXPECT_EQ(NoteUnits(255, 64), 5);
  EXPECT_EQ(NoteUnits(32, 1), 3000);
  EXPECT_EQ(NoteUnits(120, 4, 1), 300);
  EXPECT_EQ(NoteUnits(120, 4, 2), 350);
  EXPECT_EQ(NoteUnits(120, 6, 1), 199);  // 133 + 66.5
  EXPECT_EQ(NoteUnits(120, 4, 1000), 399);
}

struct StringCase {
  const char* text;
  std::vector<NoteEntry> entries;
};

class MusicStringEntries : public ::testing::TestWithParam<StringCase> {};

TEST_P(MusicStringEntries, FromTheDefaults) {
  MusicSettings settings;
  EXPECT_EQ(Describe(ReadMusicString(GetParam().text, settings)), Describe(GetParam().entries));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MusicStringEntries,
    ::testing::Values(
        StringCase{"", {}},
        // Quarter notes at tempo 120: 7/8 of 200 sounding, 1/8 gap.
        StringCase{"C", {Tone(175, 1047), Gap(25)}},
        StringCase{"a b", {Tone(175, 1760), Gap(25), Tone(175, 1976), Gap(25)}},
        StringCase{"N0", {Rest(200)}},
        StringCase{"N1 N37 N58 N84", {Tone(175, 65), Gap(25), Tone(175, 523), Gap(25),
                                      Tone(175, 1760), Gap(25), Tone(175, 7902), Gap(25)}},
        StringCase{"L2A", {Tone(350, 1760), Gap(50)}},
        StringCase{"L6B", {Tone(116, 1976), Gap(16)}},
        StringCase{"T240 G N0", {Tone(87, 1568), Gap(12), Rest(100)}},
        // Sharps and flats name the next and the previous column.
        StringCase{"C# C+ D- A- B-", {Tone(175, 1109), Gap(25), Tone(175, 1109), Gap(25),
                                      Tone(175, 1109), Gap(25), Tone(175, 1661), Gap(25),
                                      Tone(175, 1865), Gap(25)}},
        // A length for one note, dots, then the default again.
        StringCase{"C8 C8. C4.. C", {Tone(87, 1047), Gap(12), Tone(131, 1047), Gap(18),
                                     Tone(306, 1047), Gap(43), Tone(175, 1047), Gap(25)}},
        StringCase{"C#8.", {Tone(131, 1109), Gap(18)}},
        StringCase{"O6C O0C O2A", {Tone(175, 4186), Gap(25), Tone(175, 65), Gap(25),
                                   Tone(175, 440), Gap(25)}},
        // Legato has no gap; staccato a quarter; a rest is the same in every articulation.
        StringCase{"ML C N0 MS C N0 MN C", {Tone(200, 1047), Rest(200), Tone(150, 1047), Gap(50),
                                            Rest(200), Tone(175, 1047), Gap(25)}},
        // Blanks anywhere, even inside a number; a semicolon after a number is dropped.
        StringCase{"T 2 40 L 8;C", {Tone(43, 1047), Gap(6)}},
        StringCase{"N 4 9", {Tone(175, 1047), Gap(25)}},
        // Only the low byte of a tempo counts: 288 is 32, -1 is 255.
        StringCase{"T288 L1 C", {Tone(2625, 1047), Gap(375)}},
        StringCase{"T-1 L64 C", {Tone(4, 1047)}},
        StringCase{"N+0 N-0", {Rest(200), Rest(200)}},
        // A fifth digit is taken as the very last character of the text.
        StringCase{"C T00240", {Tone(175, 1047), Gap(25)}}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return SpelledName(info.param.text); });

TEST(MusicStringTest, TheFanfareQueues56EntriesAndLeavesBackgroundAtTempo120) {
  MusicSettings settings;
  const auto entries = ReadMusicString(
      "MB T240 G N0 C N0 E N0 FFFFF EEEEE C N0 E N0 C G N0 GCE FFFFF T120", settings);
  ASSERT_EQ(entries.size(), 56u);
  int tones = 0, rests = 0;
  for (const NoteEntry& e : entries) {
    if (e.kind == NoteEntry::kTone && e.hz != 0) {
      ++tones;
      EXPECT_EQ(e.units, 87);
    } else if (e.kind == NoteEntry::kTone) {
      ++rests;
      EXPECT_EQ(e.units, 100);
    } else {
      EXPECT_EQ(e.units, 12);
    }
  }
  EXPECT_EQ(tones, 25);
  EXPECT_EQ(rests, 6);
  EXPECT_FALSE(settings.foreground);
  EXPECT_EQ(settings.tempo, 120);
  EXPECT_EQ(settings.length, 4);
}

TEST(MusicStringTest, SettingsCarryFromOneStringToTheNext) {
  MusicSettings settings;
  ReadMusicString("MF L2AL6BBBL4AFE", settings);
  EXPECT_TRUE(settings.foreground);
  EXPECT_EQ(settings.length, 4);
  ReadMusicString("MB T60 L8 O2 MS", settings);
  // A string that names nothing plays in what the last one left.
  EXPECT_EQ(Describe(ReadMusicString("A", settings)), Describe({Tone(150, 440), Gap(50)}));
  EXPECT_FALSE(settings.foreground);
  EXPECT_EQ(settings.tempo, 60);
  EXPECT_EQ(settings.octave, 2);
  EXPECT_EQ(settings.articulation, Articulation::kStaccato);
}

TEST(MusicStringTest, EntriesComeOneByOneAsTheTextIsRead) {
  // The reader changes the settings only as it reaches each command, so a caller that
  // waits between entries sees the tempo change land between the two notes.
  MusicSettings settings;
  MusicStringReader reader("C T240 C", settings);
  NoteEntry e;
  ASSERT_TRUE(reader.Next(&e));
  EXPECT_EQ(e, Tone(175, 1047));
  ASSERT_TRUE(reader.Next(&e));
  EXPECT_EQ(e, Gap(25));
  EXPECT_EQ(settings.tempo, 120);
  ASSERT_TRUE(reader.Next(&e));
  EXPECT_EQ(e, Tone(87, 1047));
  EXPECT_EQ(settings.tempo, 240);
  ASSERT_TRUE(reader.Next(&e));
  EXPECT_FALSE(reader.Next(&e));
  EXPECT_FALSE(reader.Next(&e));
}

class MusicStringErrors : public ::testing::TestWithParam<const char*> {};

TEST_P(MusicStringErrors, AreIllegalFunctionCalls) {
  MusicSettings settings;
  try {
    ReadMusicString(GetParam(), settings);
    ADD_FAILURE() << "no error for \"" << GetParam() << "\"";
  } catch (const ProgramError& e) {
    EXPECT_STREQ(e.what(), kIllegalFunctionCall);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MusicStringErrors,
    ::testing::Values(
        // Out of range.
        "T20", "T31", "T256", "L0", "L65", "L-4", "N85", "N-1", "O7", "O-1", "C0", "C65",
        // Missing numbers.
        "T", "L", "N", "O", "T C", "N;", "T+", "C#-",
        // Sharps and flats that leave the octave.
        "B#", "E#", "C-", "F-", "b+", "c-",
        // Commands that do not exist or are incomplete.
        "H", "P4", "X", ">", "M", "MX", "M1", ";", "C;", ".", "N0.", "1", "C,", "C\x01",
        // Too many digits: a fifth only as the text's last character, never a sixth.
        "T00240C", "T00240 ", "T002400", "C T12345 C"),
    [](const ::testing::TestParamInfo<const char*>& info) { return SpelledName(info.param); });

}  // namespace
}  // namespace quafflin
