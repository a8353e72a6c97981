// Long seeded random key sequences against the editor on every model: after every key the
// list must be intact and the window must show it; every time the editor is left the list
// must be sorted, unique, within capacity and valid; and the editor must always be leavable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <set>

#include "editor_fixture.h"

namespace tavir::test {
namespace {

struct RandomRun {
  RadioType type;
  bool optionH;
  uint32_t seed;
};

// Keys in bursts: free mixes of every kind of key, runs of moves that reach the scrolling
// rows, and channels typed in as an operator would, so that the list grows as well as shrinks.
class KeySource {
 public:
  explicit KeySource(uint32_t seed) : rng_(seed) {}

  // Pushes one key (one or two codes).
  void Next(TestKeyboard& keys) {
    if (pending_.empty()) Plan();
    const std::vector<int> key = pending_.front();
    pending_.pop_front();
    for (int code : key) keys.Key(code);
    recent_.push_back(key.size() == 2 ? "x" + std::to_string(key[1]) : std::to_string(key[0]));
    if (recent_.size() > 40) recent_.pop_front();
  }
  // The last keys given, for failure messages ("x72" is the extended key 72).
  std::string Recent() const {
    std::string text;
    for (const auto& k : recent_) text += k + " ";
    return text;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  void Plain(int code) { pending_.push_back({code}); }
  void Ext(int scanCode) { pending_.push_back({0, scanCode}); }
  void Digits(int n) {
    for (int i = 0; i < n; ++i) Plain('0' + Pick(10));
  }

  void Plan() {
    const int mode = Pick(10);
    const int length = 10 + Pick(30);
    if (mode < 4) {
      for (int i = 0; i < length; ++i) Mixed();
      // Often the operator gives up on what he typed: help drops it, DEL drops the channel.
      if (Pick(2) == 0) {
        Ext(scan::F1);
        Plain(27);
      }
      if (Pick(4) == 0) Ext(scan::Del);
    } else if (mode < 5) {
      for (int i = 0; i < length; ++i) Move();
    } else if (mode < 7) {
      // A run in one direction, far enough to scroll.
      const int scanCode = Pick(3) == 0 ? scan::Up : scan::Down;
      for (int i = 0; i < length; ++i) Ext(scanCode);
    } else {
      // A new channel: number, TxRx, sometimes RxFreq and options, then a move.
      Plain(13);
      Digits(1 + Pick(4));
      Plain(9);
      Plain('2' + Pick(3));
      Digits(3);
      if (Pick(3) == 0) {
        Plain('.');
        Digits(1 + Pick(2));
      }
      Plain(9);
      if (Pick(2) == 0) {
        Plain('3');
        Digits(3);
      }
      Plain(9);
      static const char* const options[] = {"E", "s w", "T1", "T2", "l", "LU", "O", "T3", "x"};
      for (const char* c = options[Pick(9)]; *c != 0; ++c) Plain(*c);
      Ext(scan::Down);
    }
  }

  void Move() {
    const int r = Pick(100);
    if (r < 40)
      Ext(scan::Down);
    else if (r < 70)
      Ext(scan::Up);
    else if (r < 78)
      Ext(scan::PgDn);
    else if (r < 86)
      Ext(scan::PgUp);
    else if (r < 92)
      Plain(9);
    else if (r < 96)
      Ext(scan::Left);
    else
      Plain(13);
  }

  void Mixed() {
    const int r = Pick(100);
    if (r < 25) {
      Plain('0' + Pick(10));
    } else if (r < 29) {
      Plain('.');
    } else if (r < 34) {
      Plain(' ');
    } else if (r < 44) {
      static const char letters[] = "ESOWLUTAeslut1234";
      Plain(letters[Pick(sizeof letters - 1)]);
    } else if (r < 47) {
      Plain(32 + Pick(95));
    } else if (r < 53) {
      Plain(9);
    } else if (r < 58) {
      Plain(8);
    } else if (r < 62) {
      Plain(13);
    } else if (r < 66) {
      Plain(27);
    } else if (r < 69) {
      Plain(1 + Pick(255));  // plain codes that mean nothing, and some that do
    } else {
      static const int scans[] = {scan::Up,   scan::Down,  scan::PgUp, scan::PgDn, scan::Right,
                                  scan::Left, scan::Right, scan::Left, scan::Up,   scan::Down,
                                  scan::Del,  scan::Ins,   scan::F1,   scan::Home, scan::End};
      const int s = Pick(20);
      Ext(s < 15 ? scans[s] : Pick(256));
    }
  }

  std::mt19937 rng_;
  std::deque<std::vector<int>> pending_;
  std::deque<std::string> recent_;
};

void AddRandomChannels(ProgramState& s, std::mt19937& rng, int count) {
  std::set<uint16_t> used;
  const RadioLimits& l = s.work.limits;
  while (static_cast<int>(used.size()) < count) {
    const auto number = static_cast<uint16_t>(1 + rng() % l.maxChannelNumber);
    if (!used.insert(number).second) continue;
    const auto rx =
        static_cast<uint16_t>(l.txMinKHz + rng() % (std::min(l.txMaxKHz, l.rxMaxKHz) - l.txMinKHz));
    ChannelRecord& r = AppendChannel(s, s.work.workingList, number, rx);
    switch (rng() % 4) {
      case 0:
        r.txKHz = static_cast<uint16_t>(l.txMinKHz + rng() % 1000);
        r.txTenHz = static_cast<uint8_t>(rng() % 100);
        break;
      case 1:
        r.txEnabled = 0;
        break;
      case 2:
        r.optW = 0;
        r.sideband = 1;
        r.twoToneOff = 0;
        r.twoTonePair = 3;
        break;
      default:
        break;
    }
  }
}

// Checks made each time the editor has been left.
std::string CheckLeftList(const ProgramState& s, const ConfigurationRecords& c) {
  std::set<uint16_t> numbers;
  int count = 0;
  uint16_t last = 0;
  FieldRules rules;
  rules.radioType = s.work.radioType;
  rules.limits = s.work.limits;
  rules.tonePairOk = [&](int n) {
    const TonePair& p = c.twoTonePairs[n - 1];
    return !((p.toneA == 0xFFFF && p.toneB == 0xFFFF) || (p.toneA == 0 && p.toneB == 0));
  };
  for (const ChannelNode* n = s.work.workingList.first(); n != nullptr; n = n->next) {
    if (n->prev == nullptr || n->prev->next != n) return "broken link";
    const ChannelRecord& r = n->record;
    if (count > 0 && r.channelNumber <= last)
      return "not sorted or duplicate at " + std::to_string(r.channelNumber);
    last = r.channelNumber;
    numbers.insert(r.channelNumber);
    ++count;
    if (HasNoFrequency(r)) return "channel without frequency";
    ChannelRecord back = r;
    for (EntryField f : {ChanField, TxRxField, RxField, OptionsField})
      if (!CheckFieldText(CellText(back, f, s.work.radioType, s.work.limits), f, back, rules).ok)
        return "channel " + std::to_string(r.channelNumber) + " fails field " + std::to_string(f);
    if (!(back == r)) return "channel " + std::to_string(r.channelNumber) + " does not read back";
  }
  if (count > s.work.limits.maxChannels) return "more than maxChannels";
  if (s.flow.fileDialogMode != DialogSaveFile) return "SAVE FILE TO not requested";
  return "";
}

class RandomKeysTest : public ::testing::TestWithParam<RandomRun> {};

TEST_P(RandomKeysTest, ListAndWindowStayIntact) {
  const RandomRun run = GetParam();
  Harness h;
  h.PrepareState(run.type);
  h.state.work.configuration.optionH = run.optionH;
  h.state.work.limits = LimitsFor(run.type, run.optionH);
  std::mt19937 rng(run.seed);
  AddRandomChannels(h.state, rng, 30);

  constexpr int kRandomKeys = 4000;
  KeySource source(run.seed + 1);
  int randomKeys = 0;
  int endKeys = 0;
  int windowChecks = 0;
  int leaves = 0;
  std::string problem;
  ChannelEditor* editor = nullptr;

  h.keys.CloseAtEnd();
  h.keys.OnRead([&](int) {
    if (h.keys.Remaining() > 0) return;  // the scan code of an extended key follows
    const bool atKeyCycle = h.Text(1, 1, 13) == "CHANNEL ENTRY" && h.Text(64, 2, 9) == "Channels:";
    if (atKeyCycle && editor != nullptr && problem.empty()) {
      problem = CheckEditorWindow(h, h.state, editor->state());
      const int shown = std::atoi(h.Text(73, 2, 4).c_str());
      if (problem.empty() && shown != CountChannels(h.state.work.workingList.head()))
        problem = "Channels: shows " + std::to_string(shown);
      if (!problem.empty())
        problem +=
            " after " + std::to_string(randomKeys) + " keys: " + source.Recent() + "\n" + h.Dump();
      ++windowChecks;
      static int hist[30];
      hist[editor->state().currentRow]++;
      if (windowChecks % 1000 == 0) {
        for (int i = 4; i <= 22; i++) fprintf(stderr, "%d:%d ", i, hist[i]);
        fprintf(stderr, " count=%d\n", CountChannels(h.state.work.workingList.head()));
      }
    }
    if (randomKeys < kRandomKeys && problem.empty()) {
      source.Next(h.keys);
      ++randomKeys;
    } else if (endKeys < 2 * 600) {
      // ESC leaves from any valid channel; DEL gets rid of one that is not.
      if (endKeys % 2 == 0)
        h.keys.Esc();
      else
        h.keys.Extended(scan::Del);
      ++endKeys;
    }
    // Nothing more: the keyboard reports end of input.
  });

  bool ended = false;
  try {
    while (!ended) {
      ChannelEditor e(h.state, h.sv());
      editor = &e;
      e.Run();
      editor = nullptr;
      ++leaves;
      const std::string left = CheckLeftList(h.state, h.state.work.configuration);
      if (!left.empty() && problem.empty()) problem = "on leaving: " + left;
      ended = randomKeys >= kRandomKeys || !problem.empty();
    }
  } catch (const InputClosed&) {
    ADD_FAILURE() << "the editor was never left; fed " << endKeys << " closing keys";
  }
  fprintf(stderr, "leaves %d checks %d end %d\n", leaves, windowChecks, endKeys);
  EXPECT_EQ(problem, "");
  EXPECT_GE(leaves, 1);
  EXPECT_GT(windowChecks, kRandomKeys / 2);
  EXPECT_EQ(randomKeys, kRandomKeys);
}

INSTANTIATE_TEST_SUITE_P(
    EveryModel, RandomKeysTest,
    ::testing::Values(RandomRun{Radio7340, false, 11}, RandomRun{Radio7340S, false, 22},
                      RandomRun{Radio7340B, true, 33}, RandomRun{Radio7370, false, 44},
                      RandomRun{Radio7370, true, 55}, RandomRun{Radio7370S, false, 66}),
    [](const auto& info) {
      return std::string("Model") + ModelName(info.param.type) + (info.param.optionH ? "H" : "");
    });

}  // namespace
}  // namespace tavir::test
