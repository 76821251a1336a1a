/*
 * Turns a key script's text into a list of steps, or into one error that gives the line and the
 * step at fault. ParseScript first cuts the text into words, then reads them in order, handing
 * each word that is not wait, shot or until-exit to KeyTextOfName. That looks in two fixed tables,
 * then tries a single character, then a numbered form. ShownWord makes the user's words fit for
 * messages, both here and in ScriptError::Message.
 */
#include "tools/sim_script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

#include "display/trace.h"
#include "machine/key_codes.h"
#include "machine/machine.h"

namespace quafflin {
namespace {

const std::map<std::string_view, int>& NamedCharacters() {
  static const std::map<std::string_view, int> names = {
      {"enter", kEnterChar}, {"esc", kEscapeChar}, {"space", ' '}, {"tab", kTabChar}, {"backspace", kBackspaceChar}};
  return names;
}

const std::map<std::string_view, int>& NamedScanCodes() {
  static const std::map<std::string_view, int> names = [] {
    std::map<std::string_view, int> m = {
        {"up", kScanUp},       {"down", kScanDown},     {"left", kScanLeft},
        {"right", kScanRight}, {"home", kScanHome},     {"end", kScanEnd},
        {"pgup", kScanPageUp}, {"pgdn", kScanPageDown}, {"ins", kScanInsert},
        {"del", kScanDelete}};
    static constexpr std::string_view kF[] = {"f1", "f2", "f3", "f4", "f5",
                                              "f6", "f7", "f8", "f9", "f10"};
    // The function keys run on from kScanF1: f1 is kScanF1 + 0, f10 is kScanF1 + 9.
    for (int i = 0; i < 10; ++i) m[kF[i]] = kScanF1 + i;
    return m;
  }();
  return names;
}

std::optional<int> ByteNumber(std::string_view digits) {
  int v = -1;
  // from_chars takes a minus sign but no plus or leading space, and it may stop early: without the
  // check on `end`, '27x' would read as 27.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size() || v < 0 || v > 255) {
    return std::nullopt;
  }
  return v;
}

// A non-negative decimal number of seconds, such as 1, 0.5 or 12.25.
std::optional<double> Seconds(std::string_view word) {
  if (word.empty()) return std::nullopt;
  int dots = 0;
  for (char c : word) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // '.5' and '5.' both pass; a lone '.' has no digit, and stod would throw on it.
  if (dots > 1 || word == ".") return std::nullopt;
  return std::stod(std::string(word));
}

}  // namespace

std::string ShownWord(std::string_view word, size_t max_chars) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    // The limit counts bytes of the word, not of the output, where an escape takes more room. A
    // word of exactly max_chars bytes is shown whole, with no '...'.
    if (i == max_chars) return out + "...";
    const auto ch = static_cast<unsigned char>(word[i]);
    // A backslash too, so that every \x the message shows stands for one byte.
    if (!IsPrintableAscii(ch) || ch == '\\') {
      out += ByteEscape(ch);
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

std::string ScriptError::Message() const {
  return "script line " + std::to_string(line) + ": step '" + ShownWord(step) + "': " + why;
}

std::optional<std::string> KeyTextOfName(std::string_view name) {
  if (auto it = NamedCharacters().find(name); it != NamedCharacters().end()) {
    return CharKeyText(static_cast<char>(it->second));
  }
  if (auto it = NamedScanCodes().find(name); it != NamedScanCodes().end()) {
    return ScanKeyText(it->second);
  }
  // '#' can't come this way from a script, where it starts a comment; code:35 gives that
  // character.
  if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
    return std::string(name);
  }
  if (name.starts_with("code:")) {
    if (auto v = ByteNumber(name.substr(5))) return CharKeyText(static_cast<char>(*v));
  }
  if (name.starts_with("scan:")) {
    if (auto v = ByteNumber(name.substr(5))) return ScanKeyText(*v);
  }
  return std::nullopt;
}

std::vector<std::string_view> NamedKeys() {
  std::vector<std::string_view> out;
  for (const auto& [name, code] : NamedCharacters()) out.push_back(name);
  for (const auto& [name, code] : NamedScanCodes()) out.push_back(name);
  return out;
}

std::optional<std::vector<ScriptStep>> ParseScript(std::string_view script, ScriptError* error) {
  // Split into words, remembering each word's line.
  struct Word {
    // A view into `script`, valid only as long as that text; the steps copy what they keep.
    std::string_view text;
    int line;
  };
  std::vector<Word> words;
  int line = 1;
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '#') {
      while (i < script.size() && script[i] != '\n') ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      const size_t start = i;
      // A '#' ends a word even with no space before it: 'a#b' is the key a and then a comment.
      while (i < script.size() && !std::isspace(static_cast<unsigned char>(script[i])) &&
             script[i] != '#') {
        ++i;
      }
      words.push_back({script.substr(start, i - start), line});
    }
  }

  std::vector<ScriptStep> steps;
  auto fail = [&](const Word& w, std::string why) {
    *error = ScriptError{w.line, std::string(w.text), std::move(why)};
    return std::nullopt;
  };
  for (size_t k = 0; k < words.size(); ++k) {
    const Word& w = words[k];
    // Tested when a further word turns up, so the error names that word and its line, not
    // until-exit.
    if (!steps.empty() && steps.back().kind == ScriptStep::kUntilExit) {
      return fail(w, "nothing may follow until-exit");
    }
    ScriptStep step;
    step.line = w.line;
    if (w.text == "wait" || w.text == "shot") {
      if (k + 1 >= words.size()) {
        return fail(w, w.text == "wait" ? "needs a number of seconds" : "needs a file name");
      }
      // The next word is the argument whatever it is, even on a later line; ++k also keeps the
      // loop from reading it again as a step.
      const Word& arg = words[++k];
      if (w.text == "wait") {
        auto s = Seconds(arg.text);
        // The limit comes before the scaling to cycles, so that llround gets a bounded value. 1e7
        // itself is still accepted.
        if (!s || *s > 1e7) return fail(w, "needs a number of seconds, not '" + ShownWord(arg.text) + "'");
        step.kind = ScriptStep::kWait;
        step.wait_cycles = static_cast<uint64_t>(std::llround(*s * kTimerHz));
      } else {
        if (!arg.text.ends_with(".png") && !arg.text.ends_with(".pgm")) {
          return fail(w, "the file must end in .png or .pgm: '" + ShownWord(arg.text) + "'");
        }
        step.kind = ScriptStep::kShot;
        step.text = std::string(arg.text);
      }
    } else if (w.text == "until-exit") {
      step.kind = ScriptStep::kUntilExit;
    } else if (auto key = KeyTextOfName(w.text)) {
      step.kind = ScriptStep::kKey;
      step.text = *key;
    } else {
      return fail(w, "unknown step");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace quafflin
