/*
 * Holds the two texts the runner gives about its command line: a one-line usage and the full help.
 * ParseSimArgs builds its message from the usage when no script was given, and main prints the
 * help and returns without starting a run. Both are fixed text, not put together from the options,
 * limits or statuses the code uses, so a change to ParseSimArgs, the script's words, the trace's
 * events or the exit statuses has to be made here by hand as well.
 */
#include "tools/sim_help.h"

namespace quafflin {

// ParseSimArgs adds " (--help tells more)" to this text, and main puts "quafflin-sim: " before it
// and the line's end after it. A new line inside would break the help's promise that each error is
// one line on standard error. --help and --version are not listed, as neither needs a script.
std::string SimUsage() {
  // The two literals are joined into one; the blank that ends the first keeps [--wav FILE] and
  // [--max-seconds S] apart.
  return "usage: quafflin-sim [--start HH:MM:SS[.cc]] [--seed N] [--trace FILE] [--wav FILE] "
         "[--max-seconds S] (--keys \"SCRIPT\" | SCRIPTFILE)";
}

// Some figures here depend on others or on code elsewhere. The 345 MB for an hour of sound is 3600
// s x 48000 samples x 2 bytes = 345,600,000 bytes. The default limit of 7200 s becomes 3600 s when
// --wav is given, because RunSim lowers it to kMaxWavSeconds. The example sound of 536576 cycles
// lasts 536576 / 1193182, about 0.45 s. The black 640x350 shot of text mode is what FrameOf makes
// for the picture writers.
std::string SimHelpText() {
  // A raw string: backslashes and quotes are printed as they stand, so \x00 in the trace's
  // examples stays four characters. The text begins right after the opening parenthesis, without
  // an empty line, and ends at the first closing parenthesis followed directly by a double quote,
  // so that pair cannot be used inside it. The last line break belongs to the text; main prints it
  // with nothing added.
  return R"(usage: quafflin-sim [--start HH:MM:SS[.cc]] [--seed N] [--trace FILE] [--wav FILE]
                    [--max-seconds S] (--keys "SCRIPT" | SCRIPTFILE)
Runs QUAFFLIN on a simulated machine in virtual time, pressing the keys of a script,
and writes what was shown (shots), what happened (a trace) and what was heard (a WAV file).
A run takes a moment however long it lasts in virtual time.

Options:
  --keys "SCRIPT"        the script itself (or give the name of a file holding it)
  --start HH:MM:SS[.cc]  the time of day at the start (default 12:00:00.00); the program
                         seeds its random numbers from the clock, so the start fixes a run
  --seed N               seed the random numbers with N instead
  --trace FILE           write the trace: one line per event (below)
  --wav FILE             write the speaker's sound as 16-bit mono WAV at 48000 Hz, an hour
                         at most (345 MB): the run stops at 3600 virtual seconds
  --max-seconds S        stop the run after S virtual seconds (default 7200)
  --help                 show this text and exit
  --version              show the version and exit

The script: steps separated by blanks or line breaks; # starts a comment to the end of
the line. Steps run in order; a key or a shot happens at the virtual time that the waits
before it add up to.                                          example
  wait S          let the program run for S virtual seconds   wait 2   wait 0.5
  KEY             press the key (below)                       enter
  shot FILE.png   write the picture shown now, in the
                  palette's colours                           shot menu.png
  shot FILE.pgm   the same as raw colour numbers 0..15        shot menu.pgm
  until-exit      run until the program ends (the last step)  until-exit
A shot of the text mode at the program's end is a black 640x350 picture.
The keys:
  enter  esc  space  tab  backspace                           esc
  up  down  left  right  home  end  pgup  pgdn  ins  del      pgdn
  f1  f2  f3  f4  f5  f6  f7  f8  f9  f10                     f10
  any one printable character, itself                         a   7   ?
  code:N          the character with code N, 0..255           code:27
  scan:N          a key without a character, scan code N      scan:59

The trace: each line is the virtual time in seconds since the start (three decimals),
a word and its arguments. Texts are in double quotes, with \" \\ and \xNN for bytes
outside printable ASCII.                                      example
  mode M A V      screen mode M (640x350, 640x480 or text)
                  set, drawing on page A, showing page V      0.000 mode 640x350 1 0
  cls P           page P cleared                              6.054 cls 0
  palette N V     palette entry N set to the value V          1.400 palette 14 13621
  palette reset   the mode's own palette back                 63.000 palette reset
  print R C "T"   text T printed at row R, column C           8.107 print 13 20 "EXIT"
  copy S D        page S copied onto page D                   0.000 copy 1 0
  key "K"         a key read by the program (a key without
                  a character: \x00 and its scan code)        8.107 key "\x00H"
  sleep N         a pause of N seconds begun (a key ends it)  20.000 sleep 2
  music "M"       a music string played                       4.064 music "ABBCD"
  tone F T        a tone of F Hz for T clock ticks queued     11.040 tone 900 5
  sound F C       the speaker starts a note of F Hz (0 is
                  silence) for C cycles of the 1193182 Hz
                  timer                                       4.066 sound 1760 536576
  deal C          card C (1..52) dealt                        11.040 deal 2
  card X Y C      the face of card C drawn, its top-left
                  corner at X,Y                               11.040 card 300 280 2
  shot "FILE"     a shot written                              26.000 shot "m.png"
  tell {...}      what the game tells the players, at the moment the message
                  appears: a JSON object with its "kind" first
                                                   14.217 tell {"kind":"turn","player":2}
                  menu                   the menu shown
                  marked "item" "text"   the menu's marker moved to item 1..8
                  game, left "game"      a game begun from the menu, back at the menu
                  turn "player"          whose turn (THIRTEEN BEERS, DRINKING SEVEN, LINKS)
                  guess "dealer" "guesser" "try"   SCREW THE DEALER's guess, try 1 or 2
                  battle "number"        WAR's battle decided;  war: its "WAR!"
                  drink "players" "seconds" "beer" "finishes" "everybody"
                                         who drinks and how; seconds 0: no time given
                  minute "minute" "seconds"   POWER HOUR's minute begins, its DRINK! due
                  bets "open"            HORSE RACES' bets call shown, then gone
                  home "horse" "place"   a horse (1..4, lanes from the top) home
                  A key at its default (0, false, empty) is left out.
  exit S          the program ended with status S             27.500 exit 0

Every file is written whole or not at all: it is written under a temporary name beside it
and takes its own name when complete (a device such as /dev/stdout is written directly).

Exit status:
  0  the script ended, or the program ended normally
  1  the program's own error ("Illegal function call"), or another status it ended with
  2  a bad command line, script or output file, found before anything runs
  3  the run reached its virtual-time limit
  4  a file could not be written during the run (a full disk), or a shot came after the
     program had ended
Each error is one line on standard error.

Example:
  quafflin-sim --trace t.txt --keys "wait 1 shot a.png space until-exit"
)";
}

}  // namespace quafflin
