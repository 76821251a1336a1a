#include "tools/sim_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "display/clock.h"
#include "display/screen.h"
#include "display/trace.h"
#include "machine/png_writer.h"
#include "machine/sim_machine.h"
#include "machine/synth.h"
#include "shell/quafflin.h"
#include "tools/sim_script.h"

namespace quafflin {

std::optional<double> ParseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0, cs = 0, used = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) != 3) return std::nullopt;
  if (static_cast<size_t>(used) != text.size()) {
    const std::string rest = text.substr(used);
    if (rest.size() != 3 || rest[0] != '.' || !std::isdigit(static_cast<unsigned char>(rest[1])) ||
        !std::isdigit(static_cast<unsigned char>(rest[2]))) {
      return std::nullopt;
    }
    cs = (rest[1] - '0') * 10 + (rest[2] - '0');
  }
  if (h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s + cs / 100.0;
}

uint64_t StartTickOf(double seconds) {
  const uint32_t want = static_cast<uint32_t>(std::llround(seconds * 100));
  // A start after the clock's last reading of the day begins at that reading.
  uint64_t tick = std::min<uint64_t>(static_cast<uint64_t>(seconds * kTimerHz / kCyclesPerClockTick),
                                     kClockTicksPerDay - 1);
  while (tick > 0 && HundredthsOfTick(tick - 1) >= want) --tick;
  while (HundredthsOfTick(tick) < want && tick + 1 < kClockTicksPerDay) ++tick;
  return tick;
}

bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* o, std::string* error) {
  bool have_script = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--start") {
      if (!value(&v)) return false;
      auto t = ParseTimeOfDay(v);
      if (!t) {
        *error = "--start wants HH:MM:SS or HH:MM:SS.cc, not '" + v + "'";
        return false;
      }
      o->start_seconds = *t;
    } else if (a == "--seed") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const double seed = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !std::isfinite(seed)) {
        *error = "--seed wants a number, not '" + v + "'";
        return false;
      }
      o->seed = seed;
    } else if (a == "--trace") {
      if (!value(&o->trace_path)) return false;
    } else if (a == "--wav") {
      if (!value(&o->wav_path)) return false;
    } else if (a == "--max-seconds") {
      if (!value(&v)) return false;
      char* end = nullptr;
      o->max_seconds = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(o->max_seconds > 0) || o->max_seconds > 1e7) {
        *error = "--max-seconds wants a positive number of seconds, not '" + v + "'";
        return false;
      }
    } else if (a == "--keys") {
      if (have_script || !value(&o->script)) {
        if (have_script) *error = "give one script: --keys \"SCRIPT\" or a script file";
        return false;
      }
      o->script_name = "--keys";
      have_script = true;
    } else if (a.starts_with("--")) {
      *error = "unknown option " + a;
      return false;
    } else {
      if (have_script) {
        *error = "give one script: --keys \"SCRIPT\" or a script file";
        return false;
      }
      std::ifstream in(a, std::ios::binary);
      std::stringstream text;
      if (!in || !(text << in.rdbuf())) {
        *error = "cannot read the script file " + a;
        return false;
      }
      o->script = text.str();
      o->script_name = a;
      have_script = true;
    }
  }
  if (!have_script) {
    *error =
        "usage: quafflin-sim [--start HH:MM:SS[.cc]] [--seed N] [--trace FILE] [--wav FILE] "
        "[--max-seconds S] (--keys \"SCRIPT\" | SCRIPTFILE)";
    return false;
  }
  return true;
}

int RunSim(const SimOptions& o, std::ostream& err) {
  ScriptError script_error;
  auto steps = ParseScript(o.script, &script_error);
  if (!steps) {
    err << o.script_name << ": " << script_error.Message() << "\n";
    return kSimBadUsage;
  }
  std::ofstream trace;
  if (!o.trace_path.empty()) {
    trace.open(o.trace_path);
    if (!trace) {
      err << "cannot write the trace file " << o.trace_path << "\n";
      return kSimBadUsage;
    }
  }

  const uint64_t start = StartTickOf(o.start_seconds) * kCyclesPerClockTick;
  SimMachine machine(start);
  if (trace.is_open()) {
    machine.SetTraceSink([&trace, start](uint64_t cycle, std::string_view event) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%.3f ",
                    static_cast<double>(cycle - start) / static_cast<double>(kTimerHz));
      trace << stamp << event << "\n";
    });
  }

  bool shot_failed = false;
  uint64_t t = start;
  bool until_exit = false;
  for (const ScriptStep& step : *steps) {
    switch (step.kind) {
      case ScriptStep::kWait: t += step.wait_cycles; break;
      case ScriptStep::kKey: machine.PressKeyAt(t, step.text); break;
      case ScriptStep::kUntilExit: until_exit = true; break;
      case ScriptStep::kShot:
        machine.At(t, [&machine, &err, &shot_failed, path = step.text] {
          const ShownPicture pic = VisiblePicture();
          std::string why;
          const bool ok = path.ends_with(".png") ? WritePng(path, pic, &why)
                                                 : WritePgm(path, pic, &why);
          if (!ok) {
            err << why << "\n";
            shot_failed = true;
          }
          machine.Trace("shot " + QuoteText(path));
        });
        break;
    }
  }
  const uint64_t limit = start + static_cast<uint64_t>(std::llround(o.max_seconds * kTimerHz));
  if (until_exit || t > limit) {
    machine.StopAt(limit, true);
  } else {
    machine.StopAt(t, false);
  }

  RunOptions run;
  run.seed = o.seed;
  int status = 0;
  try {
    status = RunQuafflin(machine, run);
  } catch (const SimTimeUp& up) {
    if (up.limit_reached) {
      err << "the run reached its limit of " << o.max_seconds << " virtual seconds\n";
      status = kSimTimeLimit;
    }
  }
  if (!o.wav_path.empty()) {
    std::string why;
    if (!WriteWav(o.wav_path, machine.SpeakerLog(), start, machine.NowCycles(), &why)) {
      err << why << "\n";
      if (status == 0) status = kSimBadUsage;
    }
  }
  if (shot_failed && status == 0) status = kSimBadUsage;
  return status;
}

}  // namespace quafflin
