/*
 * Checks the four entry fields of a channel record in both directions. Records are turned into
 * fixed-width cell texts, and typed texts go through CheckFieldText, which writes accepted values
 * into the record and otherwise reports a cursor position, counted from 1, and whether a frequency
 * was out of range. RadioLimits and FieldRules carry what differs by model and by option H. A
 * round trip over random records ties both directions together, and the last test covers the key
 * handling that edits a cell's text.
 */
#include "channels/channel_fields.h"

#include <gtest/gtest.h>

#include <random>

namespace tavir {
namespace {

ChannelRecord Blank(RadioType type) {
  return ChannelRecord::Default(type);
}

// Leaves the transmit fields at the default 0xFFFF and 0xFF, which stand for a channel that
// transmits on its receive frequency. hundredths counts steps of 10 Hz, so 50 is half a kilohertz.
ChannelRecord Simplex(RadioType type, uint16_t number, uint16_t kHz, uint8_t hundredths) {
  ChannelRecord r = ChannelRecord::Default(type);
  r.channelNumber = number;
  r.rxKHz = kHz;
  r.rxTenHz = hundredths;
  return r;
}

ChannelRecord Duplex(RadioType type, uint16_t number, uint16_t rx, uint16_t tx) {
  ChannelRecord r = Simplex(type, number, rx, 0);
  r.txKHz = tx;
  // The default 0xFF would be no valid decimal part: FrequencyText shows 100 and above as "##".
  r.txTenHz = 0;
  return r;
}

FieldRules RulesFor(RadioType type, bool optionH = false, std::function<bool(int)> tone = {}) {
  FieldRules rules;
  rules.radioType = type;
  rules.limits = LimitsFor(type, optionH);
  // An empty std::function throws when called, so without a tone check a function that accepts any
  // pair takes its place.
  rules.tonePairOk = tone ? std::move(tone) : [](int) { return true; };
  return rules;
}

TEST(FrequencyText, WholeKilohertzPointAndHundredths) {
  struct Case {
    int kHz, hundredths;
    const char* text;
  };
  const Case cases[] = {
      {2000, 0, " 2000.0 "},  {2182, 50, " 2182.5 "},   {12345, 67, "12345.67"},
      {250, 5, "  250.05"},   {2000, 10, " 2000.1 "},   {2000, 99, " 2000.99"},
      {100, 100, "  100.##"}, {65535, 255, "65535.##"}, {30000, 1, "30000.01"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrequencyText(c.kHz, c.hundredths), c.text) << c.kHz;
}

// The empty marker depends on the model: 255 on the 7340, 0xFFFF on the 7340B and 7370S. The other
// marker is taken as a number, so 0xFFFF on a 7340S is too large and gives "##  ", and 255 on a
// 7370S shows as 255.
TEST(CellTexts, ChanTextByModelAndLimit) {
  struct Case {
    RadioType type;
    uint16_t number;
    const char* text;
  };
  const Case cases[] = {
      {Radio7340, 255, "    "},     {Radio7340, 5, "   5"},       {Radio7340, 99, "  99"},
      {Radio7340, 100, "##  "},     {Radio7340S, 0xFFFF, "##  "}, {Radio7340B, 0xFFFF, "    "},
      {Radio7340B, 100, "####"},    {Radio7370, 9999, "9999"},    {Radio7370, 10000, "####"},
      {Radio7370S, 0xFFFF, "    "}, {Radio7370S, 255, " 255"},
  };
  for (const auto& c : cases) {
    ChannelRecord r = Blank(c.type);
    r.channelNumber = c.number;
    EXPECT_EQ(ChanText(r, c.type, LimitsFor(c.type, false)), c.text)
        << ModelName(c.type) << " " << c.number;
  }
}

// The TxRx cell shows the frequency transmitted on, which for simplex is the stored receive
// frequency; the Rx cell stays blank then. With transmit inhibited the receive frequency moves to
// the Rx cell, since the TxRx cell holds the word.
TEST(CellTexts, TxRxAndRxTextsForEachKindOfChannel) {
  struct Case {
    const char* what;
    ChannelRecord record;
    const char* txrx;
    const char* rx;
  };
  ChannelRecord inhibitedRx = Simplex(Radio7340, 1, 2100, 0);
  inhibitedRx.txEnabled = 0;
  ChannelRecord inhibitedNone = Blank(Radio7340);
  inhibitedNone.txEnabled = 0;
  const Case cases[] = {
      {"blank", Blank(Radio7340), "        ", "        "},
      {"simplex", Simplex(Radio7340, 1, 2000, 0), " 2000.0 ", "        "},
      {"duplex", Duplex(Radio7340, 1, 2100, 2000), " 2000.0 ", " 2100.0 "},
      {"receive only", inhibitedRx, " INHIBIT", " 2100.0 "},
      {"inhibited without frequency", inhibitedNone, " INHIBIT", "        "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TxRxText(c.record), c.txrx) << c.what;
    EXPECT_EQ(RxText(c.record), c.rx) << c.what;
  }
}

// Options are stored the other way round, 0 for on, and each has a fixed column among 16. sideband
// is 2 for none, 1 for "L" and 0 for "LU". twoTonePair counts backwards: pair n is stored as 4 -
// n, so 3 is T1 and 0 is T4, and 7 shows nothing.
TEST(CellTexts, OptionsTextPlacesEachLetter) {
  struct Case {
    std::function<void(ChannelRecord&)> set;
    const char* text;
  };
  const Case cases[] = {
      {[](ChannelRecord&) {}, "                "},
      {[](ChannelRecord& r) { r.optA = 0; }, "A               "},
      {[](ChannelRecord& r) { r.optE = 0; }, " E              "},
      {[](ChannelRecord& r) { r.sideband = 0; }, "   LU           "},
      {[](ChannelRecord& r) { r.sideband = 1; }, "   L            "},
      {[](ChannelRecord& r) { r.optS = 0; }, "      S         "},
      {[](ChannelRecord& r) { r.optO = 0; }, "        O       "},
      {[](ChannelRecord& r) { r.optW = 0; }, "          W     "},
      {[](ChannelRecord& r) { r.twoToneOff = 0, r.twoTonePair = 3; }, "            T1  "},
      {[](ChannelRecord& r) { r.twoToneOff = 0, r.twoTonePair = 0; }, "            T4  "},
      {[](ChannelRecord& r) { r.twoToneOff = 1, r.twoTonePair = 1; }, "                "},
      {[](ChannelRecord& r) { r.twoToneOff = 0, r.twoTonePair = 7; }, "                "},
      {[](ChannelRecord& r) { r.optE = 0, r.sideband = 1, r.optO = 0, r.optW = 0; },
       " E L    O W     "},
  };
  for (const auto& c : cases) {
    ChannelRecord r = Blank(Radio7370);
    c.set(r);
    EXPECT_EQ(OptionsText(r), c.text);
  }
}

// Only the ends are trimmed, so the blanks inside "21 82" stay. A whole number has to use up its
// text, with one optional sign and at least one digit.
TEST(FieldText, TrimSpacesAndWholeNumbers) {
  EXPECT_EQ(TrimSpaces("  21 82  "), "21 82");
  EXPECT_EQ(TrimSpaces("    "), "");
  EXPECT_EQ(TrimSpaces("x"), "x");
  struct Case {
    const char* text;
    std::optional<long> value;
  };
  const Case cases[] = {
      {"12", 12},
      {"+12", 12},
      {"-12", -12},
      {"0007", 7},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1e3", std::nullopt},
      {"0x1", std::nullopt},
      {" 1", std::nullopt},
      {"12a", std::nullopt},
      {"1.0", std::nullopt},
      {"+-1", std::nullopt},
      {"$12", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadWholeNumber(c.text), c.value) << c.text;
}

// ok and outOfRange together tell three results: accepted, a number outside the range, and, with
// both false, text that cannot be read. The expected values count only when ok is true.
struct FrequencyCase {
  RadioType type;
  bool optionH;
  EntryField field;
  const char* text;
  bool ok;
  bool outOfRange;
  uint16_t kHz;
  uint8_t hundredths;
};

// The decimals count at the upper limit: 18000.00 passes on a 7340 and 18000.01 does not. Option H
// lowers the 7370 transmit limit to 23000, so 23500 fails with it while 24000 passes without it.
// The receive limit is not lowered, as 24000.5 on a 7370S shows.
TEST(ParseFrequency, RangesPerModelAndOptionH) {
  const FrequencyCase cases[] = {
      // 7340 transmit range 2000 .. 18000
      {Radio7340, false, TxRxField, "2000", true, false, 2000, 0},
      {Radio7340, false, TxRxField, "2000.00", true, false, 2000, 0},
      {Radio7340, false, TxRxField, "18000", true, false, 18000, 0},
      {Radio7340, false, TxRxField, "18000.00", true, false, 18000, 0},
      {Radio7340, false, TxRxField, "18000.01", false, true, 0, 0},
      {Radio7340, false, TxRxField, "18000.5", false, true, 0, 0},
      {Radio7340, false, TxRxField, "1999.99", false, true, 0, 0},
      {Radio7340, false, TxRxField, "17999.99", true, false, 17999, 99},
      // 7340 receive range 1600 .. 18000
      {Radio7340, false, RxField, "1600", true, false, 1600, 0},
      {Radio7340, false, RxField, "1599", false, true, 0, 0},
      // 7370 with option H: transmit up to 23000
      {Radio7370, true, TxRxField, "23000", true, false, 23000, 0},
      {Radio7370, true, TxRxField, "23000.10", false, true, 0, 0},
      {Radio7370, true, TxRxField, "23500", false, true, 0, 0},
      {Radio7370, false, TxRxField, "24000", true, false, 24000, 0},
      {Radio7340B, true, TxRxField, "24000", false, true, 0, 0},
      // 7370 receive range 250 .. 30000
      {Radio7370, false, RxField, "250.00", true, false, 250, 0},
      {Radio7370, false, RxField, "249.99", false, true, 0, 0},
      {Radio7370, false, RxField, "30000", true, false, 30000, 0},
      {Radio7370, false, RxField, "30000.5", false, true, 0, 0},
      {Radio7370, false, RxField, "24000.5", true, false, 24000, 50},
      {Radio7370S, true, RxField, "24000.5", true, false, 24000, 50},
  };
  for (const auto& c : cases) {
    const FrequencyReading r = ParseFrequency(c.text, c.field, LimitsFor(c.type, c.optionH));
    EXPECT_EQ(r.ok, c.ok) << ModelName(c.type) << " " << c.text;
    EXPECT_EQ(r.outOfRange, c.outOfRange) << ModelName(c.type) << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(r.kHz, c.kHz) << c.text;
      EXPECT_EQ(r.hundredths, c.hundredths) << c.text;
    }
  }
}

// One decimal digit stands for tenths, so "2182.5" gives 50 and "2182.05" gives 5; digits past the
// second pass only when they are zeros. Without a whole part ".5" is out of range, not unreadable,
// and so is "2182.-5", since a sign is accepted after the point too.
TEST(ParseFrequency, DecimalsSpacesLettersAndSigns) {
  const FrequencyCase cases[] = {
      {Radio7340, false, TxRxField, "2182.5", true, false, 2182, 50},
      {Radio7340, false, TxRxField, "2182.50", true, false, 2182, 50},
      {Radio7340, false, TxRxField, "2182.500", true, false, 2182, 50},
      {Radio7340, false, TxRxField, "2182.5000", true, false, 2182, 50},
      {Radio7340, false, TxRxField, "2182.501", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2182.50x", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2182.", true, false, 2182, 0},
      {Radio7340, false, TxRxField, "2182.05", true, false, 2182, 5},
      {Radio7340, false, TxRxField, ".5", false, true, 0, 0},
      {Radio7340, false, TxRxField, ".", false, true, 0, 0},
      {Radio7340, false, TxRxField, "21 82", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2182a", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2182.5a", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2182.5.", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2e3", false, false, 0, 0},
      // Whole-number readings take an optional sign and decimal digits.
      {Radio7340, false, TxRxField, "+2182", true, false, 2182, 0},
      {Radio7340, false, TxRxField, "-2182", false, true, 0, 0},
      {Radio7340, false, TxRxField, "+", false, false, 0, 0},
      {Radio7340, false, TxRxField, "2182.-5", false, true, 0, 0},
      {Radio7340, false, TxRxField, "99999999", false, true, 0, 0},
  };
  for (const auto& c : cases) {
    const FrequencyReading r = ParseFrequency(c.text, c.field, LimitsFor(c.type, c.optionH));
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.outOfRange, c.outOfRange) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.kHz, c.kHz) << c.text;
      EXPECT_EQ(r.hundredths, c.hundredths) << c.text;
    }
  }
}

// "00012" is refused although its value fits, because five characters exceed the four of the cell.
// Unlike in the frequency fields, a number that is too small or too large is reported without the
// outOfRange flag.
TEST(ValidateChan, NumbersOneToNineThousandNineHundredNinetyNine) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t number;
  };
  const Case cases[] = {
      {"   5", true, 5}, {"  12", true, 12},  {"9999", true, 9999}, {"+7", true, 7},
      {"0", false, 0},   {"10000", false, 0}, {"    ", false, 0},   {"", false, 0},
      {"-5", false, 0},  {"1a", false, 0},    {"1 2", false, 0},    {"00012", false, 0},
  };
  for (const auto& c : cases) {
    // A blank 7370 record starts from 0xFFFF, which the failure branch below uses to see that
    // nothing was written.
    ChannelRecord r = Blank(Radio7370);
    const FieldCheck check = CheckFieldText(c.text, ChanField, r, RulesFor(Radio7370));
    EXPECT_EQ(check.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.channelNumber, c.number) << c.text;
    } else {
      EXPECT_EQ(check.cursor, 1) << c.text;
      EXPECT_FALSE(check.outOfRange) << c.text;
      EXPECT_EQ(r.channelNumber, 0xFFFF) << "record unchanged after " << c.text;
    }
  }
}

// One record goes through the steps in order, each starting from the state the last one left, so a
// refused text has to stop the test.
TEST(ValidateFrequencyFields, SimplexDuplexAndInhibitStepByStep) {
  const FieldRules rules = RulesFor(Radio7340);
  ChannelRecord r = Simplex(Radio7340, 1, 0xFFFF, 0xFF);

  ASSERT_TRUE(CheckFieldText("2000", TxRxField, r, rules).ok);
  EXPECT_EQ(r.rxKHz, 2000);
  EXPECT_EQ(r.rxTenHz, 0);
  EXPECT_EQ(r.txKHz, 0xFFFF);
  EXPECT_EQ(TxRxText(r), " 2000.0 ");
  EXPECT_EQ(RxText(r), "        ");

  // A receive frequency splits the simplex channel: the shared 2000 goes to the transmit fields
  // and 2100 takes its place. Without that move the transmit frequency would be lost.
  ASSERT_TRUE(CheckFieldText("2100", RxField, r, rules).ok);
  EXPECT_EQ(r.rxKHz, 2100);
  EXPECT_EQ(r.txKHz, 2000);
  EXPECT_EQ(r.txEnabled, 1);
  EXPECT_EQ(TxRxText(r), " 2000.0 ");
  EXPECT_EQ(RxText(r), " 2100.0 ");

  // Clearing RxFreq makes it simplex on the TxRx frequency.
  ASSERT_TRUE(CheckFieldText("        ", RxField, r, rules).ok);
  EXPECT_EQ(r.rxKHz, 2000);
  EXPECT_EQ(r.txKHz, 0xFFFF);
  EXPECT_EQ(r.txTenHz, 0xFF);

  // Clearing TxRxFreq of a simplex channel leaves no frequency at all.
  ASSERT_TRUE(CheckFieldText("        ", TxRxField, r, rules).ok);
  EXPECT_EQ(TxRxText(r), " INHIBIT");
  EXPECT_EQ(RxText(r), "        ");
  EXPECT_TRUE(HasNoFrequency(r));
  EXPECT_EQ(r.txEnabled, 0);

  // A receive frequency on an inhibited channel stays receive-only.
  ASSERT_TRUE(CheckFieldText("2200", RxField, r, rules).ok);
  EXPECT_EQ(r.rxKHz, 2200);
  EXPECT_EQ(r.txEnabled, 0);
  EXPECT_EQ(TxRxText(r), " INHIBIT");
  EXPECT_EQ(RxText(r), " 2200.0 ");

  // A TxRx frequency then makes it duplex around the kept receive frequency.
  ASSERT_TRUE(CheckFieldText("3000", TxRxField, r, rules).ok);
  EXPECT_EQ(r.rxKHz, 2200);
  EXPECT_EQ(r.txKHz, 3000);
  EXPECT_EQ(r.txEnabled, 1);

  // Clearing TxRx of a duplex channel keeps the receive frequency and inhibits.
  ASSERT_TRUE(CheckFieldText("", TxRxField, r, rules).ok);
  EXPECT_EQ(r.rxKHz, 2200);
  EXPECT_EQ(r.txKHz, 0xFFFF);
  EXPECT_EQ(TxRxText(r), " INHIBIT");
}

// The word is accepted in capitals or in small letters, but not mixed. "123456789" is one
// character longer than the cell and fails without the outOfRange flag, while "1999" is a readable
// number below the limit of 2000.
TEST(ValidateFrequencyFields, InhibitWordAndFailures) {
  const FieldRules rules = RulesFor(Radio7340);
  struct Case {
    const char* text;
    bool ok;
    bool outOfRange;
  };
  const Case cases[] = {
      {" INHIBIT", true, false}, {"INHIBIT", true, false},    {"inhibit", true, false},
      {"Inhibit", false, false}, {"123456789", false, false}, {"1999", false, true},
      {"20 00", false, false},
  };
  for (const auto& c : cases) {
    ChannelRecord r = Simplex(Radio7340, 1, 2000, 0);
    const FieldCheck check = CheckFieldText(c.text, TxRxField, r, rules);
    EXPECT_EQ(check.ok, c.ok) << c.text;
    EXPECT_EQ(check.outOfRange, c.outOfRange) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.txEnabled, 0) << c.text;
      // 2000 was the only frequency of this simplex channel, so inhibiting transmission leaves
      // none.
      EXPECT_TRUE(HasNoFrequency(r)) << c.text;
    } else {
      EXPECT_EQ(check.cursor, 8) << c.text;
      EXPECT_EQ(r, Simplex(Radio7340, 1, 2000, 0)) << "record unchanged after " << c.text;
    }
  }
  // INHIBIT means nothing in RxFreq.
  ChannelRecord r = Simplex(Radio7340, 1, 2000, 0);
  EXPECT_FALSE(CheckFieldText("INHIBIT", RxField, r, rules).ok);
}

// cursor is compared only when the text is refused, but expect runs in both cases: options
// accepted before the failure stay in the record, unlike a refused frequency, which leaves it
// unchanged.
struct OptionCase {
  const char* what;
  RadioType type;
  bool txEnabled;
  const char* text;
  bool ok;
  int cursor;
  std::function<bool(const ChannelRecord&)> expect;
};

// Letters are not simply taken from left to right, and the cursor goes to the first one left over.
// In "T2 E" E wins and the T2 at 1 remains; in "L LU" LU is taken and the L at 1 remains; in "T4
// T1" T1 is taken, stored as 3, and the T4 at 1 remains.
TEST(ValidateOptions, LettersAndTheirRules) {
  const OptionCase cases[] = {
      {"small e and s", Radio7340, true, "e s", true, 1,
       [](const ChannelRecord& r) { return r.optE == 0 && r.optS == 0; }},
      {"S then T1: T1 is left over", Radio7340, true, "S T1", false, 3,
       [](const ChannelRecord& r) { return r.optS == 0 && r.twoToneOff == 1; }},
      // E and a two-tone pair do not combine, nor S and one: the pair is left over
      {"E then T1: T1 is left over", Radio7340, true, "E T1", false, 3,
       [](const ChannelRecord& r) { return r.optE == 0 && r.twoToneOff == 1; }},
      {"T2 then E: T2 is left over", Radio7370, true, "T2 E", false, 1,
       [](const ChannelRecord& r) { return r.optE == 0 && r.twoToneOff == 1; }},
      {"T1 on an inhibited channel", Radio7340, false, "T1", false, 1,
       [](const ChannelRecord& r) { return r.twoToneOff == 1; }},
      {"L and LU on a 7340: LU taken, L left", Radio7340, true, "L LU", false, 1,
       [](const ChannelRecord& r) { return r.sideband == 0; }},
      {"LU on a 7340S: L taken, U left", Radio7340S, true, "LU", false, 2,
       [](const ChannelRecord& r) { return r.sideband == 1; }},
      {"O on a 7370S", Radio7370S, true, "O", false, 1,
       [](const ChannelRecord& r) { return r.optO == 1; }},
      {"O on a 7370", Radio7370, true, "  o", true, 1,
       [](const ChannelRecord& r) { return r.optO == 0; }},
      {"W and T2", Radio7370, true, "w t2", true, 1,
       [](const ChannelRecord& r) {
         return r.optW == 0 && r.twoToneOff == 0 && r.twoTonePair == 2 && r.optBit18 == 0;
       }},
      {"first of T1..T4 is taken", Radio7370, true, "T4 T1", false, 1,
       [](const ChannelRecord& r) { return r.twoTonePair == 3 && r.twoToneOff == 0; }},
      {"E on an inhibited channel", Radio7340, false, "E", false, 1,
       [](const ChannelRecord& r) { return r.optE == 1; }},
      {"W on an inhibited channel", Radio7340, false, "W", true, 1,
       [](const ChannelRecord& r) { return r.optW == 0; }},
      {"A is no option letter", Radio7340, true, "A", false, 1,
       [](const ChannelRecord&) { return true; }},
      {"unknown letter after valid ones", Radio7340, true, " E L  X", false, 7,
       [](const ChannelRecord& r) { return r.optE == 0 && r.sideband == 1; }},
      {"all blank clears everything", Radio7340, true, "                ", true, 1,
       [](const ChannelRecord& r) {
         return r.optE == 1 && r.optS == 1 && r.optW == 1 && r.sideband == 2 && r.twoToneOff == 1;
       }},
  };
  for (const auto& c : cases) {
    ChannelRecord r = Simplex(c.type, 1, 2000, 0);
    // Transmit is switched off while the frequency stays, which makes a receive-only channel; E
    // and T1 are refused there, W is not.
    r.txEnabled = c.txEnabled ? 1 : 0;
    const FieldCheck check = CheckFieldText(c.text, OptionsField, r, RulesFor(c.type));
    EXPECT_EQ(check.ok, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(check.cursor, c.cursor) << c.what;
    }
    EXPECT_TRUE(c.expect(r)) << c.what;
  }
}

TEST(ValidateOptions, TonePairWithoutFrequenciesIsAskedAboutAndRejected) {
  std::vector<int> asked;
  // The check notes each pair it is asked about and refuses pair 3, so the test sees whether the
  // question was put at all.
  const FieldRules rules = RulesFor(Radio7340, false, [&](int n) {
    asked.push_back(n);
    return n != 3;
  });
  ChannelRecord r = Simplex(Radio7340, 1, 2000, 0);
  const FieldCheck t3 = CheckFieldText("   T3", OptionsField, r, rules);
  EXPECT_FALSE(t3.ok);
  EXPECT_EQ(t3.cursor, 4);  // on the T
  EXPECT_EQ(r.twoToneOff, 1);
  // The check gets the number typed, 3, not the stored form 4 - 3 = 1, and is asked once.
  EXPECT_EQ(asked, std::vector<int>{3});
  // S or E rules the pair out before it is looked at.
  asked.clear();
  EXPECT_FALSE(CheckFieldText("S T3", OptionsField, r, rules).ok);
  EXPECT_TRUE(asked.empty());
}

// OptionsText shows optA, but no letter can be entered for it, so the cell's own text does not
// read back. On refusal the option stays in the record; it goes only once a text without the A
// passes.
TEST(ValidateOptions, OptionAFromARecordFailsUntilTheOperatorRemovesIt) {
  const FieldRules rules = RulesFor(Radio7340);
  ChannelRecord r = Simplex(Radio7340, 1, 2000, 0);
  r.optA = 0;
  r.optE = 0;
  EXPECT_EQ(OptionsText(r), "AE              ");
  const FieldCheck check = CheckFieldText(OptionsText(r), OptionsField, r, rules);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.cursor, 1);
  EXPECT_EQ(r.optA, 0);
  // The A blanked out: the field passes and the option goes.
  EXPECT_TRUE(CheckFieldText(" E              ", OptionsField, r, rules).ok);
  EXPECT_EQ(r.optA, 1);
  EXPECT_EQ(r.optE, 0);
}

// Every text the cells show for a valid record reads back to the same record, since the
// editor re-validates all four fields from their cell texts when a channel is left.
TEST(CellTexts, ReadBackUnchangedForValidRecordsOfEveryModel) {
  // The fixed seed gives the same records in each run, so a failure can be repeated.
  std::mt19937 rng(7340);
  for (RadioType type : {Radio7340, Radio7340S, Radio7340B, Radio7370, Radio7370S}) {
    for (bool optionH : {false, true}) {
      const FieldRules rules = RulesFor(type, optionH);
      const RadioLimits& l = rules.limits;
      for (int i = 0; i < 400; ++i) {
        ChannelRecord r = ChannelRecord::Default(type);
        r.channelNumber = static_cast<uint16_t>(1 + rng() % l.maxChannelNumber);
        const int kind = static_cast<int>(rng() % 3);  // simplex, duplex, receive only
        // A simplex frequency is used for both directions and must lie in both ranges: on a 7340
        // from 2000, the larger of 1600 and 2000, to 18000. Receive-only needs the receive range
        // alone.
        const uint16_t lo = kind == 2 ? l.rxMinKHz : std::max(l.rxMinKHz, l.txMinKHz);
        const uint16_t hi = kind == 2 ? l.rxMaxKHz : std::min(l.rxMaxKHz, l.txMaxKHz);
        // The remainder stops one short of the width, so the whole part is at most the limit less
        // 1. On a 7340 that is 17999, and up to 99 hundredths still stay below 18000.
        r.rxKHz = static_cast<uint16_t>(l.rxMinKHz + rng() % (l.rxMaxKHz - l.rxMinKHz));
        if (kind != 1) r.rxKHz = static_cast<uint16_t>(lo + rng() % (hi - lo));
        r.rxTenHz = static_cast<uint8_t>(rng() % 100);
        if (kind == 1) {
          r.txKHz = static_cast<uint16_t>(l.txMinKHz + rng() % (l.txMaxKHz - l.txMinKHz));
          r.txTenHz = static_cast<uint8_t>(rng() % 100);
        }
        if (kind == 2) r.txEnabled = 0;
        // E and two-tone pairs are refused on a channel that cannot transmit, so the options in
        // this block stay off for receive-only. W is accepted there and is set outside.
        if (kind != 2) {
          r.optE = static_cast<uint8_t>(rng() % 2);
          // E on, which is 0, forces S off, so a record here carries one of them at most. A pair
          // is added only when both are off, since it combines with neither.
          r.optS = r.optE == 0 ? 1 : static_cast<uint8_t>(rng() % 2);
          if (!IsMarine(type)) r.optO = static_cast<uint8_t>(rng() % 2);
          if (r.optE == 1 && r.optS == 1 && rng() % 2) {
            r.twoToneOff = 0;
            r.twoTonePair = static_cast<uint8_t>(rng() % 4);
          }
        }
        r.optW = static_cast<uint8_t>(rng() % 2);
        // Marine models refuse LU, so their sideband is 1 or 2 and not 0.
        r.sideband = static_cast<uint8_t>(IsMarine(type) ? 1 + rng() % 2 : rng() % 3);
        ChannelRecord back = r;
        // The fields are read back into one copy, so the text of a later field already comes from
        // what the earlier ones wrote.
        for (EntryField f : {ChanField, TxRxField, RxField, OptionsField}) {
          const std::string text = CellText(back, f, type, l);
          ASSERT_TRUE(CheckFieldText(text, f, back, rules).ok)
              << ModelName(type) << " field " << int(f) << " text '" << text << "'";
        }
        ASSERT_EQ(back, r) << ModelName(type) << " channel " << r.channelNumber;
      }
    }
  }
}

// Cursor positions count from 1. The keys are applied one after the other, and text and endCursor
// are the state after the last.
struct TypingCase {
  RadioType type;
  EntryField field;
  const char* start;
  int cursor;
  const char* keys;  // '\b' is backspace
  const char* text;
  int endCursor;
};

// A character typed at the last position leaves the cursor there, so on a 7370 "12345" ends as
// "1235". Backspace at a filled last position blanks it in place: "1234" gives "123 " with the
// cursor still at 4. The next one steps back and gives "12  " at 3.
TEST(Typing, WidthsOverwritingAndBackspace) {
  // A digit typed at the start of INHIBIT clears the word, while an "x" overwrites its first
  // letter only. On a 7340 the channel cell shrinks to two characters, and position 3 is where the
  // cursor rests after the second digit.
  const TypingCase cases[] = {
      // The 7340 family types two digits; the third position takes nothing.
      {Radio7340, ChanField, "  12", 1, "3", "3 ", 2},
      {Radio7340, ChanField, "  12", 1, "345", "34", 3},
      {Radio7340B, ChanField, "    ", 1, "99", "99", 3},
      {Radio7340, ChanField, "34", 3, "\b", "3 ", 2},
      {Radio7340, ChanField, "3 ", 2, "\b\b\b", "  ", 1},
      // Four digits on the 7370 family; at the last position a character replaces the last.
      {Radio7370, ChanField, "    ", 1, "12345", "1235", 4},
      {Radio7370, ChanField, "1234", 4, "\b", "123 ", 4},
      {Radio7370, ChanField, "123 ", 4, "\b", "12  ", 3},
      // Typing writes over what the cell shows.
      {Radio7340, TxRxField, " 2000.0 ", 1, "3", "32000.0 ", 2},
      {Radio7340, TxRxField, " INHIBIT", 1, "2", "2       ", 2},
      {Radio7340, TxRxField, " INHIBIT", 1, "x", "xINHIBIT", 2},
      {Radio7340, RxField, "        ", 1, "2182.5", "2182.5  ", 7},
      {Radio7340, RxField, "        ", 1, "123456789", "12345679", 8},
      {Radio7340, RxField, "12345678", 8, "\b", "1234567 ", 8},
      {Radio7340, RxField, "1234567 ", 8, "\b", "123456  ", 7},
      {Radio7340, RxField, "1       ", 1, "\b", "        ", 1},
      {Radio7370, OptionsField, "                ", 1, "E S", "E S             ", 4},
      {Radio7370, OptionsField, "               W", 16, "\b", "                ", 16},
      {Radio7370, OptionsField, "                ", 16, "\b", "                ", 15},
  };
  for (const auto& c : cases) {
    std::string buffer = c.start;
    int cursor = c.cursor;
    for (const char* k = c.keys; *k != 0; ++k) {
      if (*k == '\b')
        BackspaceInField(buffer, cursor, c.field, c.type);
      else
        TypeIntoField(buffer, cursor, *k, c.field, c.type);
    }
    EXPECT_EQ(buffer, c.text) << "'" << c.start << "' + '" << c.keys << "'";
    EXPECT_EQ(cursor, c.endCursor) << "'" << c.start << "' + '" << c.keys << "'";
  }
}

}  // namespace
}  // namespace tavir
