/*
 * Tests the two-tone editor and the conversions it rests on. LoadToneValues turns the stored
 * divisors into Hz for the screen, the keys edit those values, and StoreToneValues turns them back
 * on leaving, so even an untouched record comes out normalised. ESC passes two hurdles: the
 * current value must be valid, and pairs used by channels must have a tone, or else a warning asks
 * for a key. The tests queue the whole key sequence first and watch the screen from an OnRead
 * callback, which runs before a code is delivered and is told how many were read before it.
 */
#include "screens/config/two_tone_editor.h"

#include <gtest/gtest.h>

#include "channels/tones.h"
#include "support/harness.h"

namespace tavir {
namespace {

// Arrows and F1 arrive as two codes, 0 and then one of these, while BS is a single code. The
// numbers are also character codes: 72 is 'H', 80 'P', 77 'M' and 59 the semicolon, which is why
// those characters work as keys in the tests below.
constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kF1 = 59, kBs = 8;
// Beeps counts the recorded tones equal to this pair, so other sounds do not disturb the counts.
const std::pair<int, int> kErrorBeep{1736, 200};

TEST(ToneValues, LoadShowsLowerFromToneBAndHigherFromToneA) {
  TwoTonePairs pairs = DefaultTwoTonePairs();
  pairs[2] = {595, 5555};  // 2800 reads back as 2801 and is shown as 2800
  // Both 0 and 0xFFFF stand for no tone in a divisor and load as 0 Hz.
  pairs[3] = {0, 0xFFFF};
  const ToneValues v = LoadToneValues(pairs);
  EXPECT_EQ(v[0][0], 880);
  EXPECT_EQ(v[0][1], 1240);
  EXPECT_EQ(v[1][0], 880);
  EXPECT_EQ(v[1][1], 1320);
  EXPECT_EQ(v[2][0], 300);
  EXPECT_EQ(v[2][1], 2800);
  EXPECT_EQ(v[3][0], 0);
  EXPECT_EQ(v[3][1], 0);
}

// A 2800 Hz tone is stored as 595, which reads back as 2801, a value IsValidTone refuses. Without
// the correction a pair entered at the top of the range could not be left again after loading.
TEST(ToneValues, LoadTakesOnlyTheFirstValuesAboveTheTopToTheTop) {
  struct Case {
    uint16_t divisor;
    int shown;
  };
  // 594 is 2805 Hz: no longer a read-back of 2800 and shown as it is.
  const Case cases[] = {{595, 2800}, {594, 2805}, {596, 2796}};
  for (const auto& c : cases) {
    TwoTonePairs pairs = DefaultTwoTonePairs();
    // The higher tone is kept in toneA, so the result is read from index 1.
    pairs[0].toneA = c.divisor;
    EXPECT_EQ(LoadToneValues(pairs)[0][1], c.shown) << c.divisor;
  }
}

// Storing first puts the smaller value in the lower place. If one tone is left, its frequency then
// decides the place: below 1000 Hz it goes to toneB, from 1000 Hz on to toneA. So {600, 0} becomes
// {0, 600} and then 2777 in toneB, while {1500, 0} becomes {0, 1500} and stays as 1111 in toneA.
TEST(ToneValues, StoreOrdersThePairAndPlacesSingleTones) {
  struct Case {
    int lower, higher;
    uint16_t toneA, toneB;
  };
  const Case cases[] = {
      {880, 1240, 1344, 1894},  // as entered
      {1240, 880, 1344, 1894},  // exchanged
      {0, 600, 0xFFFF, 2777},   // a single low tone goes to the lower place
      {600, 0, 0xFFFF, 2777},   // exchanged, then moved back to the lower place
      {1500, 0, 1111, 0xFFFF},  // a single high tone ends in the higher place
      {0, 1500, 1111, 0xFFFF},  //
      {0, 1000, 1666, 0xFFFF},  // 1000 Hz counts as high
      {0, 999, 0xFFFF, 1668},   //
      {0, 0, 0xFFFF, 0xFFFF},   // no tones
      {2800, 300, 595, 5554},   //
  };
  for (const auto& c : cases) {
    ToneValues v{};
    v[1] = {c.lower, c.higher};
    const TwoTonePairs p = StoreToneValues(v);
    EXPECT_EQ(p[1].toneA, c.toneA) << c.lower << "/" << c.higher;
    EXPECT_EQ(p[1].toneB, c.toneB) << c.lower << "/" << c.higher;
    // The other pairs were left at 0/0 and must come out as no tones, untouched by what pair 1
    // holds.
    EXPECT_EQ(p[0], (TonePair{0xFFFF, 0xFFFF}));
  }
}

TEST(ToneValues, CursorSitsBehindTheDigitsAndOnTheLastOfFour) {
  // The offset is the number of digits, but at most 3, because the field is four wide. A value of
  // 0 counts as empty, so typing starts at its first column and writes over the shown zero.
  const std::pair<int, int> cases[] = {{0, 0}, {7, 1}, {29, 2}, {880, 3}, {1240, 3}, {99999, 3}};
  for (const auto& [hz, offset] : cases) EXPECT_EQ(ToneCursorOffset(hz), offset) << hz;
}

TEST(ToneValues, Validity) {
  // The range is 300 to 2800 with both ends included, and 0 is allowed because it means no tone.
  const std::pair<int, bool> cases[] = {{0, true},     {299, false}, {300, true},  {2800, true},
                                        {2801, false}, {29, false},  {9999, false}};
  for (const auto& [hz, valid] : cases) EXPECT_EQ(IsValidTone(hz), valid) << hz;
}

class TwoToneEditorTest : public ::testing::Test {
 protected:
  TwoToneEditorTest() { h.PrepareState(Radio7370); }

  // Appends a channel that uses a two-tone pair. pairCode is the code in the record, which runs
  // against the pair names: 3 is T1 and 0 is T4. twoToneOff must be 0, since that is what puts the
  // pair in use.
  void AddChannel(uint16_t number, uint8_t pairCode) {
    ChannelNode* ref = h.state.work.workingList.head();
    while (ref->next != nullptr) ref = ref->next;
    InsertAfter(ref, h.state.work.radioType);
    ref->record.channelNumber = number;
    ref->record.twoToneOff = 0;
    ref->record.twoTonePair = pairCode;
  }
  // Returns when the editor is left, so the queue must hold keys that really lead out of it.
  void Run() { TwoToneEditor(h.state, h.sv()); }
  const TwoTonePairs& pairs() const { return h.state.work.configuration.twoTonePairs; }
  // The window shows expected at col,row.
  void ExpectAt(int col, int row, std::string_view expected) const {
    EXPECT_EQ(h.Text(col, row, static_cast<int>(expected.size())), expected)
        << "at " << col << "," << row;
  }
  // Adds 1 for each recorded tone equal to the error beep.
  int Beeps() const {
    int n = 0;
    for (const auto& t : h.sound.tones) n += t == kErrorBeep;
    return n;
  }

  test::Harness h;
};

TEST_F(TwoToneEditorTest, ScreenShowsHeadingLabelsAndValues) {
  h.state.work.configuration.twoTonePairs[3] = {0xFFFF, 5555};
  h.keys.OnRead([&](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(1, 1, 13), "TWO TONE EDIT");
    EXPECT_TRUE(h.IsReverse(1, 1));
    EXPECT_EQ(h.Text(1, 3, 69),
              " Use the arrow keys to change fields, D to restore default frequecies");
    EXPECT_EQ(h.Text(1, 4, 33), " and ESCape to exit, F1 for help.");
    EXPECT_EQ(h.Text(15, 6, 26), " Two Tone Frequency Pairs ");
    EXPECT_TRUE(h.IsReverse(15, 6));
    EXPECT_EQ(h.Text(17, 8, 16), " T1 = 880   1240");
    EXPECT_EQ(h.Text(17, 9, 16), " T2 = 880   1320");
    EXPECT_EQ(h.Text(17, 10, 16), " T3 = 0     0   ");
    EXPECT_EQ(h.Text(17, 11, 16), " T4 = 300   0   ");
    EXPECT_FALSE(h.IsReverse(22, 8));
    // The ends of the two value fields: the lower one covers columns 23 to 26 and the higher one
    // 29 to 32. The gap between them stays in normal video.
    for (int col : {23, 26, 29, 32}) EXPECT_TRUE(h.IsReverse(col, 10)) << col;
    EXPECT_FALSE(h.IsReverse(27, 10));
    // Column 23 plus an offset of 3 for three digits.
    EXPECT_EQ(h.console.WhereX(), 26);  // behind "880"
    EXPECT_EQ(h.console.WhereY(), 8);
  });
  h.keys.Esc();
  Run();
}

TEST_F(TwoToneEditorTest, DefaultsThenEscStoresTheDefaultDivisors) {
  // These small divisors stand for tones far above 2800 Hz, so the stored result can only come
  // from the restored defaults.
  h.state.work.configuration.twoTonePairs = {{{100, 200}, {300, 400}, {500, 600}, {700, 800}}};
  h.keys.Type("D").Esc();
  Run();
  EXPECT_EQ(pairs()[0], (TonePair{1344, 1894}));
  EXPECT_EQ(pairs()[1], (TonePair{1262, 1894}));
  EXPECT_EQ(pairs()[2], (TonePair{0xFFFF, 0xFFFF}));
  EXPECT_EQ(pairs()[3], (TonePair{0xFFFF, 0xFFFF}));
  EXPECT_TRUE(h.state.work.configuration.twoToneChanged);
}

TEST_F(TwoToneEditorTest, F10AndLowerCaseDRestoreTheDefaultsToo) {
  // F10 is sent as 0 and 68, and 68 is also the code of 'D'.
  for (std::initializer_list<int> key : {std::initializer_list<int>{0, 68}, {'d'}}) {
    h.state.work.configuration.twoTonePairs = {{{100, 200}, {300, 400}, {500, 600}, {700, 800}}};
    h.keys.Codes(key).Esc();
    Run();
    EXPECT_EQ(h.state.work.configuration.twoTonePairs, DefaultTwoTonePairs());
  }
}

TEST_F(TwoToneEditorTest, PairEnteredUpsideDownIsExchangedOnExit) {
  // T1 lower 880 -> 1240, higher 1240 -> 880.
  h.keys.Codes({kBs, kBs, kBs}).Type("1240").Extended(kRight);
  // Four backspaces for the four digits of 1240. The move to this field was allowed although 1240
  // stood in the lower place, because a move checks the value and not the order of the pair.
  h.keys.Codes({kBs, kBs, kBs, kBs}).Type("880").Esc();
  // One code remaining means that ESC is about to be delivered and the typing is done. The values
  // still stand as typed, since they are exchanged only when stored.
  h.keys.OnRead([&](int) {
    if (h.keys.Remaining() == 1) {
      EXPECT_EQ(h.Text(17, 8, 16), " T1 = 1240  880 ");
    }
  });
  Run();
  EXPECT_EQ(pairs()[0], (TonePair{1344, 1894}));
}

TEST_F(TwoToneEditorTest, SingleTonesEndInTheirPlaces) {
  // T3 higher := 600 (lower stays 0); T4 lower := 1500 (higher stays 0).
  h.keys.Extended(kDown).Extended(kDown).Extended(kRight).Type("600");
  // RIGHT from the higher field of T3 goes on to the lower field of T4. That field holds 0, so the
  // digits can be typed without clearing it first.
  h.keys.Extended(kRight).Type("1500").Esc();
  Run();
  // 600 was typed in the higher field but is below 1000 Hz, so it is stored in toneB; 1500, typed
  // in the lower field of T4, ends in toneA.
  EXPECT_EQ(pairs()[2], (TonePair{0xFFFF, HzToDivisor(600)}));
  EXPECT_EQ(pairs()[3], (TonePair{HzToDivisor(1500), 0xFFFF}));
  EXPECT_EQ(pairs()[0], (TonePair{1344, 1894}));
}

TEST_F(TwoToneEditorTest, InvalidValueBlocksTheMoveUntilCorrected) {
  // T3 lower := 29; Down beeps and stays; BS twice gives 0; Down moves on to T4.
  h.keys.Extended(kDown).Extended(kDown).Type("29").Extended(kDown);
  h.keys.Key(kBs).Key(kBs).Extended(kDown).Esc();
  std::vector<std::pair<int, int>> cursor;
  // Records the position before each code. Entry 8 is therefore what the refused Down, codes 6 and
  // 7, has left, and entry 12 what the accepted one, codes 10 and 11, has reached.
  h.keys.OnRead([&](int) { cursor.emplace_back(h.console.WhereX(), h.console.WhereY()); });
  Run();
  // The reads: Down(2 codes) Down(2) '2' '9' Down(2) BS BS Down(2) ESC.
  ASSERT_EQ(cursor.size(), 13u);
  EXPECT_EQ(cursor[4], (std::pair<int, int>{23, 10}));   // T3 lower, value 0
  EXPECT_EQ(cursor[6], (std::pair<int, int>{25, 10}));   // after "29"
  EXPECT_EQ(cursor[8], (std::pair<int, int>{25, 10}));   // Down refused
  EXPECT_EQ(cursor[9], (std::pair<int, int>{24, 10}));   // "2"
  EXPECT_EQ(cursor[10], (std::pair<int, int>{23, 10}));  // 0
  EXPECT_EQ(cursor[12], (std::pair<int, int>{23, 11}));  // T4 lower
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(pairs()[2], (TonePair{0xFFFF, 0xFFFF}));
}

TEST_F(TwoToneEditorTest, InvalidValueBlocksEscWithoutBeepOrMessage) {
  h.keys.Extended(kDown).Extended(kDown).Type("29").Esc();
  h.keys.OnRead([&](int reads) {
    // Four codes for the two Downs, two digits and the ESC make seven. Unlike an arrow, which
    // beeps at an invalid value, ESC is ignored without a sound.
    if (reads == 7) {  // the key after the refused ESC
      EXPECT_EQ(h.Text(1, 1, 13), "TWO TONE EDIT");
      EXPECT_EQ(h.Row(18), std::string(77, ' '));
    }
  });
  // Clears the 29 and enters a valid tone; without that the last ESC would be refused as well.
  h.keys.Key(kBs).Key(kBs).Type("300").Esc();
  Run();
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(pairs()[2], (TonePair{0xFFFF, 5554}));
}

TEST_F(TwoToneEditorTest, AFifthDigitIsIgnored) {
  h.keys.Extended(kDown).Extended(kDown).Type("12345").Esc();
  h.keys.OnRead([&](int) {
    if (h.keys.Remaining() == 1) {
      EXPECT_EQ(h.Text(23, 10, 5), "1234 ");
      EXPECT_EQ(h.console.WhereX(), 26);  // on the last digit
    }
  });
  Run();
  // The value was typed in the lower field, but a single tone from 1000 Hz on is stored in toneA.
  EXPECT_EQ(pairs()[2], (TonePair{HzToDivisor(1234), 0xFFFF}));
}

// LEFT and RIGHT run through the eight fields as a ring, T1 lower, T1 higher, T2 lower and so on,
// while UP and DOWN change the pair and keep the place. The expected column is 23 or 29 plus the
// digit offset, and the row is 8 plus the index of the pair: 'P' then 'M' gives T2 higher with
// 1320, so 29 + 3 = 32 in row 9.
TEST_F(TwoToneEditorTest, ArrowsWrapAroundThePairs) {
  struct Case {
    std::initializer_list<int> codes;
    int col, row;
  };
  // Defaults: T1 880/1240, T2 880/1320, T3 and T4 0/0.
  const Case cases[] = {
      {{0, kUp}, 23, 11},                       // T1 lower -> T4 lower
      {{0, kDown}, 26, 9},                      // T2 lower "880"
      {{0, kRight}, 32, 8},                     // T1 higher "1240"
      {{0, kLeft}, 29, 11},                     // T1 lower -> T4 higher
      {{0, kRight, 0, kRight}, 26, 9},          // T1 higher -> T2 lower
      {{0, kUp, 0, kRight, 0, kRight}, 26, 8},  // T4 higher -> T1 lower
      {{'H'}, 23, 11},                          // letters share the arrows' codes
      {{'P', 'M'}, 32, 9},
  };
  for (const auto& c : cases) {
    // A new harness per row gives the cursor its starting place on T1 and the queue and callback a
    // clean start.
    test::Harness fresh;
    fresh.PrepareState(Radio7370);
    fresh.keys.Codes(c.codes).Esc();
    int col = 0, row = 0;
    fresh.keys.OnRead([&](int) {
      // Only ESC is left, so the cursor stands where the moves have taken it.
      if (fresh.keys.Remaining() == 1) {
        col = fresh.console.WhereX();
        row = fresh.console.WhereY();
      }
    });
    TwoToneEditor(fresh.state, fresh.sv());
    EXPECT_EQ(col, c.col) << "expected row " << c.row;
    EXPECT_EQ(row, c.row) << "expected column " << c.col;
    // Moving through the fields is not an edit.
    EXPECT_FALSE(fresh.state.work.configuration.twoToneChanged);
  }
}

TEST_F(TwoToneEditorTest, UnusedPairWithoutTonesRaisesNoWarning) {
  // T3 and T4 have no tones by default, but no channel uses them, so ESC passes without a
  // question.
  AddChannel(5, 3);  // uses T1, which has tones
  h.keys.Esc();
  Run();
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(TwoToneEditorTest, AUsedPairWarnsOnlyWithoutBothTonesAndTheWarningIsBlankedAfter) {
  struct Case {
    const char* name;
    int pair;      // 0..3 for T1..T4
    uint8_t code;  // what a channel record carries for that pair
    TonePair tones;
    bool warns;
  };
  // 2777 is 600 Hz, 1111 is 1500 Hz; 0xFFFF is no tone.
  const Case cases[] = {
      {"T1", 0, 3, {0xFFFF, 0xFFFF}, true}, {"T1", 0, 3, {0xFFFF, 2777}, false},
      {"T1", 0, 3, {1111, 0xFFFF}, false},  {"T2", 1, 2, {0xFFFF, 0xFFFF}, true},
      {"T2", 1, 2, {0xFFFF, 2777}, false},  {"T2", 1, 2, {1111, 0xFFFF}, false},
      {"T3", 2, 1, {0xFFFF, 0xFFFF}, true}, {"T3", 2, 1, {1111, 0xFFFF}, false},
      {"T4", 3, 0, {0xFFFF, 0xFFFF}, true}, {"T4", 3, 0, {0xFFFF, 2777}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.warns ? " without tones" : " with one tone"));
    test::Harness fresh;
    fresh.PrepareState(Radio7370);
    // Every other pair has both its tones.
    fresh.state.work.configuration.twoTonePairs = {
        {{1344, 1894}, {1262, 1894}, {1111, 2777}, {1111, 2777}}};
    // With the other pairs complete, a warning can only concern the pair of this row. One tone of
    // the two is enough to avoid it.
    fresh.state.work.configuration.twoTonePairs[static_cast<size_t>(c.pair)] = c.tones;
    ChannelNode* ref = fresh.state.work.workingList.head();
    InsertAfter(ref, Radio7370);
    ref->record.channelNumber = 9;
    ref->record.twoToneOff = 0;
    ref->record.twoTonePair = c.code;
    const std::string t = c.name;
    bool warned = false, blanked = false;
    // Read 1 comes after the first ESC. It takes place only if a warning waits for an answer;
    // otherwise the editor has returned and both flags stay false, which is what the rows without
    // a warning expect.
    fresh.keys.OnRead([&](int reads) {
      if (reads == 1) {
        warned =
            fresh.Row(18) == "   WARNING ! " + t +
                                 " is assigned to channel(s) but has no frequencies assigned !  " &&
            fresh.Row(19) == " PLEASE correct this by assigning frequencies or remove " + t +
                                 " from all channels." &&
            fresh.Row(20) ==
                "        HIT ESCape to exit two tone or any other key to continue.            ";
        for (int row = 18; row <= 20; ++row) {
          EXPECT_EQ(fresh.IsReverse(1, row), c.warns) << "row " << row;
          EXPECT_EQ(fresh.IsReverse(77, row), c.warns) << "row " << row;
        }
      }
      if (reads == 2) {  // the editor again, after a key other than ESC at the warning
        blanked = true;
        // Both the text and the reverse video must go, since a blank line left in reverse would
        // still show as a bar.
        for (int row = 18; row <= 20; ++row) {
          EXPECT_EQ(fresh.Row(row), std::string(77, ' ')) << "row " << row;
          for (int col = 1; col <= 77; ++col)
            if (fresh.IsReverse(col, row)) {
              ADD_FAILURE() << "reverse video left at " << col << "," << row;
              break;
            }
        }
      }
    });
    fresh.keys.Esc();
    // The blank answers the first warning and returns to the editor, the next ESC raises the
    // warning again and the last one accepts it. This gives the two beeps expected below.
    if (c.warns) fresh.keys.Key(' ').Esc().Esc();
    TwoToneEditor(fresh.state, fresh.sv());
    EXPECT_EQ(warned, c.warns);
    EXPECT_EQ(blanked, c.warns);
    int beeps = 0;
    for (const auto& tone : fresh.sound.tones) beeps += tone == kErrorBeep;
    EXPECT_EQ(beeps, c.warns ? 2 : 0);
    EXPECT_EQ(fresh.keys.Remaining(), 0u);
  }
}

TEST_F(TwoToneEditorTest, T3WarningReturnKeepsTheEditorEscLeaves) {
  AddChannel(5, 1);  // channel 5 uses T3, which is 0/0
  h.keys.Esc();
  // ESC is code 0, so read 1 is the wait at the warning, and the beep has sounded by then. RETURN
  // is code 1, which makes read 2 the editor again.
  h.keys.OnRead([&](int reads) {
    if (reads == 1) {
      EXPECT_EQ(h.Row(18),
                "   WARNING ! T3 is assigned to channel(s) but has no frequencies assigned !  ");
      EXPECT_EQ(h.Row(19),
                " PLEASE correct this by assigning frequencies or remove T3 from all channels.");
      EXPECT_EQ(h.Row(20),
                "        HIT ESCape to exit two tone or any other key to continue.            ");
      EXPECT_TRUE(h.IsReverse(1, 18));
      EXPECT_TRUE(h.IsReverse(77, 20));
      EXPECT_EQ(Beeps(), 1);
    }
    if (reads == 2) {  // RETURN kept the editor: warning gone, values shown again
      for (int row = 18; row <= 20; ++row) {
        EXPECT_EQ(h.Row(row), std::string(77, ' ')) << "row " << row;
        EXPECT_FALSE(h.IsReverse(1, row)) << "row " << row;
      }
      EXPECT_EQ(h.Text(17, 10, 8), " T3 = 0 ");
    }
  });
  h.keys.Enter();
  h.keys.Esc().Esc();  // ESC, and ESC at the warning
  Run();
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  // The answer to a warning is not an editing key.
  EXPECT_FALSE(h.state.work.configuration.twoToneChanged);
  EXPECT_EQ(pairs()[2], (TonePair{0xFFFF, 0xFFFF}));
}

TEST_F(TwoToneEditorTest, EveryUsedEmptyPairIsCheckedAndAnyNonEscAnswerBlocks) {
  AddChannel(1, 1);  // T3
  AddChannel(2, 0);  // T4
  // First round: RETURN at T3, ESC at T4 -> still blocked. Second round: ESC, ESC.
  h.keys.Esc().Enter().Esc();
  // The ESC given for T4 in the first round does not undo the RETURN given for T3, so the editor
  // stays. This line then holds one ESC for the editor and one for each of the two warnings.
  h.keys.Esc().Esc().Esc();
  std::vector<std::string> warnings;
  h.keys.OnRead([&](int) {
    // Position 13 of the warning row is where the pair's name starts, behind \"   WARNING ! \".
    if (h.Row(18).find("WARNING") != std::string::npos) warnings.push_back(h.Row(18).substr(13, 2));
  });
  Run();
  EXPECT_EQ(warnings, (std::vector<std::string>{"T3", "T4", "T3", "T4"}));
  EXPECT_EQ(Beeps(), 4);
}

TEST_F(TwoToneEditorTest, EscAtOnceLeavesChangeFlagButStoresNormalised) {
  // T3 loads as 300 Hz from 5555 and is stored as 5554, the divisor that 300 Hz converts to. The
  // stored record can thus differ from the loaded one while the changed flag stays false.
  h.state.work.configuration.twoTonePairs = {{{1344, 1894}, {1262, 1894}, {0xFFFF, 5555}, {0, 0}}};
  h.keys.OnRead([&](int reads) {
    if (reads == 0) {
      EXPECT_EQ(h.Text(17, 10, 16), " T3 = 300   0   ");
    }
  });
  h.keys.Esc();
  Run();
  EXPECT_FALSE(h.state.work.configuration.twoToneChanged);
  EXPECT_EQ(pairs()[2], (TonePair{0xFFFF, 5554}));
  EXPECT_EQ(pairs()[3], (TonePair{0xFFFF, 0xFFFF}));  // a divisor of 0 is no tone
}

TEST_F(TwoToneEditorTest, HelpShowsBothTopicsThenTheEditorReturns) {
  h.keys.Extended(kF1);
  // F1 takes codes 0 and 1, RIGHT 2 and 3, and the ESC of the help is 4. Reads 2 and 4 therefore
  // show the two topics and read 5 the redrawn editor.
  h.keys.OnRead([&](int reads) {
    if (reads == 2) {
      ExpectAt(1, 1, "SELECT TYPE OF HELP");
      ExpectAt(1, 4, " [ ALLOWED FREQ ]");
      ExpectAt(21, 4, " [ USABLE KEYS  ]");
      ExpectAt(2, 15, "The Frequencies entered for each Two Tone pair must be between 300 Hz and");
      ExpectAt(2, 20,
               "Some round off error may occur when EPROMs are read or channel data printed!");
      ExpectAt(1, 2, " Use ARROWS, ESCape exits");
    }
    if (reads == 4) {
      ExpectAt(2, 17, "The letter \"D\" is used to reset all entries to the default frequencies.");
    }
    if (reads == 5) {  // back in the editor
      ExpectAt(1, 1, "TWO TONE EDIT");
      ExpectAt(17, 8, " T1 = 880   1240");
      EXPECT_EQ(h.Row(15), std::string(77, ' '));
    }
  });
  h.keys.Extended(kRight).Esc();  // in the help menu
  h.keys.Esc();                   // in the editor
  Run();
  // Opening the help and moving in it do not count as an edit.
  EXPECT_FALSE(h.state.work.configuration.twoToneChanged);
}

TEST_F(TwoToneEditorTest, SemicolonOpensTheHelpAsF1Does) {
  // One code instead of the two of F1, so the help is already up at read 1.
  h.keys.Type(";");
  h.keys.OnRead([&](int reads) {
    if (reads == 1) {
      EXPECT_EQ(h.Text(1, 1, 19), "SELECT TYPE OF HELP");
    }
  });
  h.keys.Enter().Esc();
  Run();
}

TEST_F(TwoToneEditorTest, OtherKeysChangeNothingButMarkTheRecord) {
  h.keys.Type("x").Key(13).Esc();
  Run();
  EXPECT_EQ(pairs(), DefaultTwoTonePairs());
  // The flag tells that a key other than a move, help or ESC was pressed, not that a value
  // differs.
  EXPECT_TRUE(h.state.work.configuration.twoToneChanged);
}

}  // namespace
}  // namespace tavir
