/*
 * Reads the runner's command line and carries out one run of the program in virtual time.
 * ParseSimArgs fills a SimOptions; RunSim walks its script once to place the shots and check the
 * output files, and again to hand keys and shots to the machine, then runs the program until it
 * ends or is stopped. Times are held as timer cycles that include the starting time of day, and
 * are shown relative to it. The trace and the sound are finished after the run.
 */
#include "tools/sim_runner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "display/clock.h"
#include "display/screen.h"
#include "display/trace.h"
#include "machine/sim/sim_machine.h"
#include "machine/synth.h"
#include "shell/quafflin.h"
#include "tools/output_file.h"
#include "tools/png_writer.h"
#include "tools/sim_help.h"
#include "tools/wav_file.h"
#include "tools/sim_script.h"

namespace quafflin {
namespace {

bool TwoDigits(const std::string& text, size_t at, int* value) {
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
    return false;
  }
  *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

// Callers pass the cycles since the start, not the machine's absolute count. With the timer at
// 1193182 Hz, 596591 cycles give 0.500.
std::string SecondsText(uint64_t cycles) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(cycles) / static_cast<double>(kTimerHz));
  return buf;
}

// One shot step with its due time. RunSim fills the first three fields by position, so their order
// counts; taken turns true when the machine reaches the shot.
struct PlannedShot {
  int line = 0;
  std::string path;
  uint64_t cycle = 0;
  bool taken = false;
};

}  // namespace

// The digit pairs stand at 0, 3, 6 and, with hundredths, 9. The length is tested before text[2]
// and text[5] are looked at, and only lengths 8 and 11 pass. 12:34:56.78 gives 43200 + 2040 + 56 +
// 0.78 = 45296.78; 24:00:00 and a second of 60 are refused.
std::optional<double> ParseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0, cs = 0;
  if (!TwoDigits(text, 0, &h) || text.size() < 8 || text[2] != ':' || !TwoDigits(text, 3, &m) ||
      text[5] != ':' || !TwoDigits(text, 6, &s)) {
    return std::nullopt;
  }
  if (text.size() != 8 && (text.size() != 11 || text[8] != '.' || !TwoDigits(text, 9, &cs))) {
    return std::nullopt;
  }
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s + cs / 100.0;
}

// Finds the first clock tick whose reading is not before the wanted time. The division gives a
// near guess, and the two loops correct it backwards, then forwards, by comparing readings in
// hundredths. llround is needed because 0.29 * 100 falls just under 29 as a double and would be
// cut to 28.
uint64_t StartTickOf(double seconds) {
  const uint32_t want = static_cast<uint32_t>(std::llround(seconds * 100));
  // A start after the clock's last reading of the day begins at that reading.
  uint64_t tick = std::min<uint64_t>(static_cast<uint64_t>(seconds * kTimerHz / kCyclesPerClockTick),
                                     kClockTicksPerDay - 1);
  while (tick > 0 && HundredthsOfTick(tick - 1) >= want) --tick;
  while (HundredthsOfTick(tick) < want && tick + 1 < kClockTicksPerDay) ++tick;
  return tick;
}

// Stops at the first mistake, leaving the options read so far in o, so the caller must not use
// them after false. An option given twice keeps its last value, but a second script is refused.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* o, std::string* error) {
  bool have_script = false;
  const std::string one_script = "give one script: --keys \"SCRIPT\" or a script file";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option's value is the next word, unless that is itself an option: then the value
    // was left out, and taking the option as a file name would only hide the mistake.
    auto value = [&](std::string* out, const char* what) {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        *error = a + " needs " + what;
        if (i + 1 < args.size()) *error += ", not the option " + ShownWord(args[i + 1]);
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--version") {
      o->version = true;
    } else if (a == "--start") {
      if (!value(&v, "a time of day")) return false;
      auto t = ParseTimeOfDay(v);
      if (!t) {
        *error = "--start wants HH:MM:SS or HH:MM:SS.cc, not '" + ShownWord(v) + "'";
        return false;
      }
      o->start_seconds = *t;
    } else if (a == "--seed") {
      if (!value(&v, "a number")) return false;
      char* end = nullptr;
      const double seed = std::strtod(v.c_str(), &end);
      // strtod turns an empty text into 0 and skips leading blanks, so both are refused by hand;
      // *end catches trailing text such as 5x, and isfinite refuses inf, nan and 1e400.
      if (v.empty() || std::isspace(static_cast<unsigned char>(v[0])) || *end != '\0' ||
          !std::isfinite(seed)) {
        *error = "--seed wants a number, not '" + ShownWord(v) + "'";
        return false;
      }
      o->seed = seed;
    } else if (a == "--trace") {
      if (!value(&o->trace_path, "a file name")) return false;
    } else if (a == "--wav") {
      if (!value(&o->wav_path, "a file name")) return false;
    } else if (a == "--max-seconds") {
      if (!value(&v, "a number of seconds")) return false;
      char* end = nullptr;
      o->max_seconds = std::strtod(v.c_str(), &end);
      // Written as !(x > 0) so that nan is refused too; the upper bound also stops inf.
      if (v.empty() || std::isspace(static_cast<unsigned char>(v[0])) || *end != '\0' ||
          !(o->max_seconds > 0) || o->max_seconds > 1e7) {
        *error = "--max-seconds wants a positive number of seconds, not '" + ShownWord(v) + "'";
        return false;
      }
    } else if (a == "--keys") {
      if (have_script) {
        *error = one_script;
        return false;
      }
      // The script may be empty or start with anything, so it is taken as it comes.
      if (i + 1 >= args.size()) {
        *error = "--keys needs a script";
        return false;
      }
      o->script = args[++i];
      // RunSim takes this name to mean that the script came from the command line. A script file
      // cannot be confused with it, since a word starting with two dashes is read as an option.
      o->script_name = "--keys";
      have_script = true;
    } else if (a.starts_with("--")) {
      *error = "unknown option " + ShownWord(a);
      return false;
    } else {
      if (have_script) {
        *error = one_script;
        return false;
      }
      std::error_code ec;
      if (std::filesystem::is_directory(a, ec)) {
        *error = "cannot read the script file " + ShownWord(a) + ": it is a folder";
        return false;
      }
      std::ifstream in(a, std::ios::binary);
      if (!in) {
        *error = "cannot read the script file " + ShownWord(a) + ": " + std::strerror(errno);
        return false;
      }
      o->script.assign(std::istreambuf_iterator<char>(in), {});
      if (in.bad()) {
        *error = "cannot read the script file " + ShownWord(a);
        return false;
      }
      o->script_name = a;
      have_script = true;
    }
  }
  if (!have_script && !o->help && !o->version) {
    *error = SimUsage() + " (--help tells more)";
    return false;
  }
  return true;
}

int RunSim(const SimOptions& o, std::ostream& err) {
  const std::string source = o.script_name == "--keys" ? "--keys" : ShownWord(o.script_name);
  ScriptError script_error;
  auto steps = ParseScript(o.script, &script_error);
  if (!steps) {
    err << source << ": " << script_error.Message() << "\n";
    return kSimBadUsage;
  }
  if (steps->empty()) {
    err << source << ": the script has no steps\n";
    return kSimBadUsage;
  }

  // Everything the script asks for is laid out and checked before anything runs.
  const uint64_t start = StartTickOf(o.start_seconds) * kCyclesPerClockTick;
  const bool recording = !o.wav_path.empty();
  std::vector<PlannedShot> shots;
  // Only waits move t on, so steps between two waits share one time: wait 2 enter shot a.png wait
  // 1 puts key and shot at 2 s and the script's end at 3 s.
  uint64_t t = start;
  bool until_exit = false;
  for (const ScriptStep& step : *steps) {
    if (step.kind == ScriptStep::kWait) t += step.wait_cycles;
    if (step.kind == ScriptStep::kUntilExit) until_exit = true;
    if (step.kind == ScriptStep::kShot) shots.push_back({step.line, step.text, t});
  }
  for (const PlannedShot& shot : shots) {
    std::string why;
    if (!OutputFile::CanWrite(shot.path, &why)) {
      err << source << ": script line " << shot.line << ": step 'shot': cannot write "
          << ShownWord(shot.path) << ": " << why << "\n";
      return kSimBadUsage;
    }
  }
  double limit_s = o.max_seconds;
  bool limit_is_wav = false;
  if (recording) {
    const double script_s = static_cast<double>(t - start) / kTimerHz;
    // Without until-exit the script's length is known, and one that is too long is refused here.
    // With it the length is open, so the limit is lowered below instead.
    if (!until_exit && script_s > kMaxWavSeconds) {
      err << "--wav records at most " << kMaxWavSeconds << " s of sound, and the script runs for "
          << SecondsText(t - start) << " s\n";
      return kSimBadUsage;
    }
    if (limit_s > kMaxWavSeconds) {
      limit_s = kMaxWavSeconds;
      limit_is_wav = true;
    }
    std::string why;
    if (!OutputFile::CanWrite(o.wav_path, &why)) {
      err << "--wav: cannot write " << ShownWord(o.wav_path) << ": " << why << "\n";
      return kSimBadUsage;
    }
  }
  // The trace is written while the program runs and takes its name when the run is over.
  std::unique_ptr<OutputFile> trace_file;
  FILE* trace = nullptr;
  if (!o.trace_path.empty()) {
    trace_file = std::make_unique<OutputFile>(o.trace_path);
    std::string why;
    if (trace_file->Open(&why)) trace = trace_file->Stream();
    if (trace == nullptr) {
      if (why.empty()) why = std::strerror(errno);
      err << "--trace: cannot write " << ShownWord(o.trace_path) << ": " << why << "\n";
      return kSimBadUsage;
    }
  }

  SimMachine machine(start);
  machine.KeepSpeakerLog(recording);
  machine.SleepThroughTicks(o.sleep_through_ticks);
  machine.TraceAnnouncements(true);
  // A file that stops taking writes part way ends the run there: what follows would be lost.
  std::string failure;
  // Only the first reason is kept, as later failures may follow from it. The false marks a stop
  // that is not the time limit.
  auto fail = [&machine, &failure](std::string why) {
    if (!failure.empty()) return;
    failure = std::move(why);
    machine.StopAt(machine.NowCycles(), false);
  };
  bool trace_failed = false;
  if (trace) {
    machine.SetTraceSink([trace, &trace_failed, &fail, &o, start](uint64_t cycle, std::string_view event) {
      const std::string line = SecondsText(cycle - start) + " " + std::string(event) + "\n";
      // The stream is buffered, so a full disk may show here late, or only at the commit after the
      // run.
      if (std::fwrite(line.data(), 1, line.size(), trace) != line.size()) {
        trace_failed = true;
        fail("--trace: cannot write " + ShownWord(o.trace_path) + ": " + std::strerror(errno));
      }
    });
  }

  t = start;
  size_t next_shot = 0;
  for (const ScriptStep& step : *steps) {
    switch (step.kind) {
      case ScriptStep::kWait: t += step.wait_cycles; break;
      case ScriptStep::kKey: machine.PressKeyAt(t, step.text); break;
      case ScriptStep::kUntilExit: break;
      case ScriptStep::kShot: {
        // Shots are met in the same order as in the first walk, so next_shot finds the matching
        // entry. The pointer is used during the run, so shots must not grow from here on.
        PlannedShot* shot = &shots[next_shot++];
        machine.At(t, [&machine, &fail, shot] {
          shot->taken = true;
          const ShownPicture pic = VisiblePicture();
          std::string why;
          const bool ok = shot->path.ends_with(".png") ? WritePng(shot->path, pic, &why)
                                                       : WritePgm(shot->path, pic, &why);
          if (!ok) fail("script line " + std::to_string(shot->line) + ": step 'shot': " + why);
          machine.Trace("shot " + QuoteText(shot->path));
        });
        break;
      }
    }
  }
  const uint64_t limit = start + static_cast<uint64_t>(std::llround(limit_s * kTimerHz));
  // A script ending exactly at the limit counts as finished: while the program still runs,
  // --max-seconds 5 lets waits of 5 s end normally, and waits of 5.5 s end at the limit.
  if (until_exit || t > limit) {
    machine.StopAt(limit, true);
  } else {
    machine.StopAt(t, false);
  }

  RunOptions run;
  run.seed = o.seed;
  int status = 0;
  bool program_ended = false;
  try {
    status = RunQuafflin(machine, run);
    program_ended = true;
  } catch (const SimTimeUp& up) {
    // A stop asked for by fail or by the script's end is not the limit, so status stays 0 here.
    if (up.limit_reached && failure.empty()) {
      err << "the run reached its limit of " << limit_s << " virtual seconds"
          << (limit_is_wav ? " (the most --wav records)" : "") << "\n";
      status = kSimTimeLimit;
    }
  }
  const uint64_t end = machine.NowCycles();
  // The sink is taken away before the file is closed, since it would otherwise hold a stream that
  // Commit or Discard has closed.
  if (trace_file) {
    // A trace that failed part way is removed; one that is whole is kept even when another
    // file failed, to show how far the run came.
    machine.SetTraceSink(nullptr);
    std::string why;
    if (trace_failed) {
      trace_file->Discard();
    } else if (!trace_file->Commit(&why)) {
      fail("--trace: cannot write " + ShownWord(o.trace_path) + ": " + why);
    }
  }
  // Open makes the temporary file and WriteWav writes it by name; the first call that fails fills
  // why, and the destructor then removes the file. A run that hit its time limit still gets its
  // sound.
  if (recording && failure.empty()) {
    OutputFile wav(o.wav_path);
    std::string why;
    if (!wav.Open(&why) || !WriteWav(wav.WritingPath(), machine.SpeakerLog(), start, end, &why) ||
        !wav.Commit(&why)) {
      fail("--wav: cannot write " + ShownWord(o.wav_path) + ": " + why);
    }
  }
  // A run stopped by the script's end or the time limit is not blamed for untaken shots; only the
  // first untaken one is named.
  if (program_ended && failure.empty()) {
    for (const PlannedShot& shot : shots) {
      if (shot.taken) continue;
      fail("script line " + std::to_string(shot.line) + ": step 'shot' at " +
           SecondsText(shot.cycle - start) + " s: the program had ended at " +
           SecondsText(end - start) + " s");
      break;
    }
  }
  // A run that reached its time limit keeps that status even when writing the sound fails
  // afterwards; the failure is still told.
  if (!failure.empty()) {
    err << failure << "\n";
    // The program's own error stays the status; otherwise the run did not do all it was asked.
    if (status == 0) status = kSimIncomplete;
  }
  return status;
}

}  // namespace quafflin
