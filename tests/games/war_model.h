#pragma once
// WAR's rules as the players are told them, written afresh for the tests: from the 52 deals and
// the keys given at the prompts it predicts every battle and what the game prints, draws,
// copies and plays, in order.

#include <string>
#include <vector>

namespace quafflin::war_model {

inline const std::string kEscape = "\x1b";

// What one battle did, as a test wants to look at it.
struct Battle {
  int count1_before = 0;  // pile sizes during the slide
  int count2_before = 0;
  int c1 = 0;  // the faces turned up
  int c2 = 0;
  std::vector<std::pair<int, int>> fourth_cards;  // one pair per war stage that was paid
  int war_stages = 0;                             // "WAR!" shown this many times
  int stake_failed = 0;                           // the player who could not pay the stake
  int short_count = 0;                            // and the cards that player still held
  std::string message;                            // "PLAYER ONE DRINKS!" or "PLAYER TWO DRINKS!"
  int column = 0;
  int count1_after = 0;
  int count2_after = 0;
};

struct Game {
  std::vector<Battle> battles;
  std::vector<std::string> events;  // cls, print, copy, card, music, tone and key lines
  int loser = 0;                    // 1 or 2; 0 when Escape or the keys ended it first
  bool escaped = false;
};

inline int Rank(int card) { return (card - 1) / 4; }

inline std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch > 0x7e) {
      static const char* kHex = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

// Plays a game: `deals` in the order dealt (first to player one, then alternately), `key_at`
// the key pressed at the n-th prompt (0-based), `max_battles` a bound for endless games.
template <typename KeyAt>
Game Play(const std::vector<int>& deals, KeyAt key_at, int max_battles = 100000) {
  Game g;
  std::vector<int> pile[3];  // pile[1], pile[2]; front is place 1
  for (size_t i = 0; i < deals.size(); ++i) pile[1 + i % 2].push_back(deals[i]);
  int place[3] = {0, 0, 0};  // 1-based place of the card played last, 0 before the first
  auto emit = [&g](const std::string& e) { g.events.push_back(e); };
  auto print = [&](int row, int col, const std::string& text) {
    emit("print " + std::to_string(row) + " " + std::to_string(col) + " " + Quote(text));
  };
  auto card = [&](int x, int c) { emit("card " + std::to_string(x) + " 130 " + std::to_string(c)); };
  const std::string drinks[3] = {"", "PLAYER ONE DRINKS!", "PLAYER TWO DRINKS!"};
  int prompts = 0;

  while (!pile[1].empty() && !pile[2].empty()) {
    if (static_cast<int>(g.battles.size()) == max_battles) return g;
    Battle b;
    b.count1_before = static_cast<int>(pile[1].size());
    b.count2_before = static_cast<int>(pile[2].size());
    for (int frame = 0; frame < 18; ++frame) {
      emit("cls 1");
      print(1, 1, "PRESS ESC TO EXIT");
      emit("copy 1 0");
    }
    for (int p = 1; p <= 2; ++p) {
      place[p] += 1;
      if (place[p] > static_cast<int>(pile[p].size())) place[p] = 1;
    }
    b.c1 = pile[1][place[1] - 1];
    b.c2 = pile[2][place[2] - 1];
    card(220, b.c1);
    card(330, b.c2);
    if (Rank(b.c1) != Rank(b.c2)) {
      // The lower rank drinks; its card goes to the end of the winner's pile and leaves its
      // own, whose place is not moved back.
      const int winner = Rank(b.c1) > Rank(b.c2) ? 1 : 2;
      const int loser = 3 - winner;
      b.message = drinks[loser];
      b.column = 28;
      print(22, 28, b.message);
      print(23, 28, "PRESS ANY KEY...");
      const int lost = pile[loser][place[loser] - 1];
      pile[winner].push_back(lost);
      pile[loser].erase(pile[loser].begin() + (place[loser] - 1));
    } else {
      std::vector<int> pot;
      int stake = 0;
      bool tie = true;
      while (tie) {
        b.war_stages += 1;
        print(22, 28, "WAR!");
        emit("copy 1 0");
        print(22, 28, "    ");
        emit("music \"DDC\"");
        stake += 4;  // counted from the war's start
        if (static_cast<int>(pile[1].size()) < stake) {
          b.stake_failed = 1;
          b.short_count = static_cast<int>(pile[1].size());
          pile[1].clear();
          break;
        }
        if (static_cast<int>(pile[2].size()) < stake) {
          b.stake_failed = 2;
          b.short_count = static_cast<int>(pile[2].size());
          pile[2].clear();
          break;
        }
        int fourth[3] = {0, 0, 0};
        for (int p = 1; p <= 2; ++p) {
          for (int n = 0; n < 4; ++n) {
            fourth[p] = pile[p][place[p] - 1];
            pot.push_back(fourth[p]);
            pile[p].erase(pile[p].begin() + (place[p] - 1));
            if (place[p] > static_cast<int>(pile[p].size())) place[p] = 1;
          }
        }
        b.fourth_cards.push_back({fourth[1], fourth[2]});
        card(220, fourth[1]);
        card(330, fourth[2]);
        tie = Rank(fourth[1]) == Rank(fourth[2]);
      }
      if (pile[1].empty() || pile[2].empty()) {
        b.message = drinks[pile[1].empty() ? 1 : 2];
        b.column = 28;
      } else {
        const auto [f1, f2] = b.fourth_cards.back();
        const int winner = Rank(f1) > Rank(f2) ? 1 : 2;
        pile[winner].insert(pile[winner].end(), pot.begin(), pot.end());
        b.message = drinks[3 - winner];
        b.column = 22;
      }
      print(22, b.column, b.message);
      print(23, b.column, "PRESS ANY KEY...");
    }
    b.count1_after = static_cast<int>(pile[1].size());
    b.count2_after = static_cast<int>(pile[2].size());
    g.battles.push_back(b);
    emit("copy 1 0");
    emit("tone 900 5");
    const std::string key = key_at(prompts++);
    if (key.empty()) return g;  // no more keys: the game is still waiting
    emit("key " + Quote(key));
    if (key == kEscape) {
      g.escaped = true;
      return g;
    }
  }
  g.loser = pile[1].empty() ? 1 : 2;
  emit("copy 1 0");
  emit("music \"L2AL6BBBL4AFE\"");
  return g;
}

// How many extra edges a pile of `count` cards shows.
inline int ExtraEdges(int count) {
  int edges = 0;
  for (int threshold : {10, 20, 30, 40, 50}) edges += count > threshold ? 1 : 0;
  return edges;
}

}  // namespace quafflin::war_model
