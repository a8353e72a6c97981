// SELECT FILE, CHOOSE FILE, SAVE FILE TO, ENTER FILE NAME and the delete dialog, driven
// with scripted keys.
#include "screens/files/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "screens/files/directory.h"
#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Runs the file dialogs from start to end against real files on a drive B and compares what they
// leave behind: the channel list, the current name, the configuration and the directory. The keys
// are queued before a dialog is called, since it reads them while it runs, and Done afterwards
// checks that none are left. DialogTest keeps a picture of the screen before each key, so a text
// can be found after the dialog has cleared it. The tests cover SELECT FILE, CHOOSE FILE, name
// entry and saving, in part through FileDialog, which picks the dialog from the mode in the flow
// state.
ChannelRecord Channel(uint16_t number) {
  ChannelRecord r = ChannelRecord::Default(Radio7340S);
  r.spare0 = 0;
  r.spare1 = number;
  r.channelNumber = number;
  r.rxKHz = 4000;
  r.rxTenHz = 0;
  return r;
}

// Collects the channel numbers in list order from first(), so a comparison checks sorting and
// duplicates at once.
std::vector<uint16_t> Numbers(const ChannelList& list) {
  std::vector<uint16_t> n;
  for (const ChannelNode* p = list.first(); p != nullptr; p = p->next)
    n.push_back(p->record.channelNumber);
  return n;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.PrepareState(Radio7340S);
    drive = h.AddDrive('B');
    h.state.startup.channelDrive = "b:";
    h.keys.OnRead([this](int) { screens.push_back(h.Dump()); });
  }
  // Writes a channel file of 27 bytes per channel in the order given, which may be unsorted, and
  // beside it the companion with the configuration.
  void WritePair(const std::string& name, std::initializer_list<uint16_t> channels,
                 const ConfigurationRecords& c = {}) {
    std::vector<uint8_t> bytes;
    for (uint16_t n : channels) {
      const auto b = Channel(n).ToBytes();
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    WriteFile(drive / name, bytes);
    const auto companion = EncodeCompanion(c);
    // BETA.40S gets BETA.GL1. The result is dereferenced at once, so name must be one that has a
    // companion.
    WriteFile(drive / *CompanionName(name), {companion.begin(), companion.end()});
  }
  // Makes empty files without companions, so that n files are also n directory entries.
  void ManyFiles(int n, const char* ext) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.%s", i, ext);
      WriteFile(drive / name, {});
    }
  }
  bool Shown(const std::string& text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return true;
    // The last picture was taken before the last key, so the screen as it stands now has to be
    // searched too.
    return h.ScreenHas(text);
  }
  // Counts whatever lies in the directory, companions included: a saved channel file adds two.
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(drive), fs::directory_iterator()));
  }
  // Keys left over mean that the dialog skipped a question or ended early, and the next dialog of
  // the test would read them.
  void Done() { EXPECT_EQ(h.keys.Remaining(), 0u) << "keys left over"; }
  void AddChannel(uint16_t number) {
    ChannelNode* ref = h.state.work.workingList.head();
    while (ref->next != nullptr) ref = ref->next;
    // InsertAfter moves ref on to the new node, so the record goes there and not into the node
    // before it. Starting the walk at the head makes this work for an empty list as well.
    InsertAfter(ref, Radio7340S);
    ref->record = Channel(number);
  }

  test::Harness h;
  fs::path drive;
  std::vector<std::string> screens;
};

// ---- SELECT FILE

TEST_F(DialogTest, DisplayQuestionChoosesModelOrAllFiles) {
  WritePair("ONE.40S", {1});
  WritePair("TWO.70", {2});
  WritePair("THREE.40", {3});
  struct Case {
    std::initializer_list<int> answer;
    const char* pageLine;
  };
  // Just N and n widen the list to all channel files. RETURN, ESC and even F1 count as yes, so ESC
  // here does not leave the dialog.
  const Case cases[] = {{{13}, "1 Files"}, {{'Y'}, "1 Files"},   {{'y'}, "1 Files"},
                        {{27}, "1 Files"}, {{0, 59}, "1 Files"}, {{'N'}, "3 Files"},
                        {{'n'}, "3 Files"}};
  for (const auto& c : cases) {
    screens.clear();
    h.keys.Codes(c.answer).Key(' ').Esc();  // the answer, the warning screen, leave the list
    // Starts as the opposite of the expected value, to show that SelectFile sets the flag itself.
    bool deleted = true;
    SelectFile(h.state, h.sv(), deleted);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(Shown(c.pageLine)) << *c.answer.begin();
    EXPECT_TRUE(h.state.work.workingList.empty());
    Done();
  }
  // The question itself, with the cursor on the Y.
  EXPECT_NE(screens[0].find(" Display 7340S files only (Y/N) ? (Y)"), std::string::npos)
      << screens[0];
}

TEST_F(DialogTest, QuestionScreenAndWarningScreen) {
  WritePair("ONE.40S", {1});
  h.keys.OnRead([this](int reads) {
    if (reads == 0) {
      EXPECT_EQ(h.Text(20, 10, 28), " Loading and Sorting Files. ");
      EXPECT_TRUE(h.IsReverse(20, 10));
      EXPECT_EQ(h.Text(15, 12, 36), " Display 7340S files only (Y/N) ? (Y");
      // The text starts in column 15 and its 36th character is the Y, which gives column 50.
      EXPECT_EQ(h.console.WhereX(), 50);  // on the Y between the brackets
      EXPECT_EQ(h.console.WhereY(), 12);
      EXPECT_TRUE(h.console.CursorVisible());
    } else if (reads == 1) {
      EXPECT_EQ(h.Text(3, 3, 12), " WARNING !! ");
      EXPECT_TRUE(h.IsReverse(3, 3));
      EXPECT_EQ(h.Text(3, 10, 51), " Configuration Settings - (TWO TONE AND OPTION SN) ");
      EXPECT_EQ(h.Text(3, 17, 57), "                  Hit a key to continue..                ");
    } else if (reads == 2) {
      // The model's files: extensions hidden, the functions help.
      EXPECT_EQ(h.Text(1, 4, 14), " [ ONE      ] ");
    }
  });
  // RETURN accepts the Y, the blank passes the warning, F1 opens the help, the first ESC leaves it
  // and the second leaves the list.
  h.keys.Enter().Key(' ').Extended(59).Esc().Esc();
  bool deleted = false;
  SelectFile(h.state, h.sv(), deleted);
  Done();
}

TEST_F(DialogTest, NoFilesToLoad) {
  WritePair("OTHER.70", {1});
  // Two keys are enough: with no 7340S file there is no list, and the blank answers the message.
  // The .70 file does not count for this model.
  h.keys.Enter().Key(' ');
  bool deleted = true;
  SelectFile(h.state, h.sv(), deleted);
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(Shown(" No Files Available to Load ! "));
  EXPECT_TRUE(Shown("  Push Any Key to Continue.   "));
  Done();
}

TEST_F(DialogTest, LoadAddsChannelsAndTakesTheConfiguration) {
  ChannelNode* ref = h.state.work.workingList.head();
  InsertAfter(ref, Radio7340S);
  ref->record = Channel(9);
  ConfigurationRecords c;
  c.twoTonePairs[3] = TonePair{0x0A0A, 0x0B0B};
  c.optionSN = true;
  WritePair("ALPHA.40S", {1});
  // The channels are out of order and 9 is already in the list. Loading has to give 5, 9, 12:
  // sorted, and with 9 just once.
  WritePair("BETA.40S", {12, 5, 9});
  h.keys.Enter().Key(' ').Extended(77).Enter();
  bool deleted = true;
  SelectFile(h.state, h.sv(), deleted);
  Done();
  EXPECT_FALSE(deleted);
  EXPECT_EQ(Numbers(h.state.work.workingList), (std::vector<uint16_t>{5, 9, 12}));
  EXPECT_EQ(h.state.work.currentFileName, "BETA.40S");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(h.Row(row), std::string(77, ' ')) << row;

  // Loading the same file again leaves the count; the configuration is read again.
  WritePair("BETA.40S", {12, 5, 9}, c);
  // The file has the same channels but a new companion, so the tone pair and the option checked
  // below can come from this second reading alone.
  h.keys.Enter().Key(' ').Extended(77).Enter();
  SelectFile(h.state, h.sv(), deleted);
  Done();
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 3);
  EXPECT_EQ(h.state.work.configuration.twoTonePairs[3], (TonePair{0x0A0A, 0x0B0B}));
  EXPECT_TRUE(h.state.work.configuration.optionSN);
}

TEST_F(DialogTest, EscapeLoadsNothing) {
  WritePair("ALPHA.40S", {1});
  // A name set beforehand shows that ESC leaves the current file alone, besides loading no
  // channels.
  h.state.work.currentFileName = "KEPT.40S";
  h.keys.Enter().Key(' ').Esc();
  bool deleted = true;
  SelectFile(h.state, h.sv(), deleted);
  Done();
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(h.state.work.workingList.empty());
  EXPECT_EQ(h.state.work.currentFileName, "KEPT.40S");
}

TEST_F(DialogTest, LetterSThenDelDeletesThePair) {
  WritePair("ALPHA.40S", {1});
  WritePair("BETA.40S", {2});
  h.state.work.currentFileName = "KEPT.40S";
  // The right arrow selects BETA, S counts as the first DEL and the real DEL confirms. The pair
  // goes as a whole, nothing is loaded and the current name stays.
  h.keys.Enter().Key(' ').Extended(77).Key('S').Extended(83);
  bool deleted = false;
  SelectFile(h.state, h.sv(), deleted);
  Done();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(fs::exists(drive / "BETA.40S"));
  EXPECT_FALSE(fs::exists(drive / "BETA.GL1"));
  EXPECT_TRUE(fs::exists(drive / "ALPHA.40S"));
  EXPECT_EQ(h.state.work.currentFileName, "KEPT.40S");
  EXPECT_TRUE(h.state.work.workingList.empty());
}

TEST_F(DialogTest, SelectFileRunsAgainAfterADeletion) {
  WritePair("ALPHA.40S", {1});
  WritePair("BETA.40S", {2});
  fs::remove(drive / "BETA.GL1");  // a missing companion is not reported
  h.state.flow.fileDialogMode = DialogSelectFile;
  h.state.flow.menuChoice = 1;
  // Delete BETA, then load ALPHA in the second round.
  h.keys.Enter().Key(' ').Extended(77).Extended(83).Extended(83);
  // The deletion makes FileDialog start SELECT FILE afresh, so the question and the warning have
  // to be answered again before ALPHA can be picked.
  h.keys.Enter().Key(' ').Enter();
  FileDialog(h.state, h.sv());
  Done();
  EXPECT_FALSE(fs::exists(drive / "BETA.40S"));
  EXPECT_EQ(Numbers(h.state.work.workingList), std::vector<uint16_t>{1});
  EXPECT_EQ(h.state.flow.menuChoice, 3);
  EXPECT_EQ(h.state.flow.fileDialogMode, DialogSelectFile);
}

TEST_F(DialogTest, ChannelFilesOfAnyCaseAreFoundAndDeleted) {
  // The entry shows this name in upper case, so deleting it works only if the drive finds files
  // without regard to case, the companion included.
  WritePair("lower.40s", {1});
  h.keys.Enter().Key(' ').Extended(83).Extended(83);
  bool deleted = false;
  SelectFile(h.state, h.sv(), deleted);
  Done();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(fs::exists(drive / "lower.40s"));
  EXPECT_FALSE(fs::exists(drive / "lower.GL1"));
}

// ---- CHOOSE FILE

TEST_F(DialogTest, ChosenGlobalFileKeepsTheDriveItWasListedFrom) {
  const fs::path d = h.AddDrive('D');
  WriteFile(d / "SITE.GCF", {0xD1});
  WriteFile(h.DriveRoot('C') / "SITE.GCF", {0xC1});  // same name in the working directory
  h.state.startup.globalConfigDrive = "d:";
  h.state.work.configuration.configFromFile = false;
  h.keys.Enter();
  ChooseFile(h.state, h.sv());
  Done();
  EXPECT_TRUE(h.state.work.configuration.configFromFile);
  // The prefix is kept as the parameter has it. Without it the name would be looked up in the
  // working directory, where the file of the same name holds 0xC1 instead of 0xD1.
  EXPECT_EQ(h.state.work.configuration.globalConfigName, "d:SITE.GCF");
  std::vector<uint8_t> bytes;
  ASSERT_EQ(h.drives->ReadAll(h.state.work.configuration.globalConfigName, bytes), 0);
  EXPECT_EQ(bytes, std::vector<uint8_t>{0xD1});
}

TEST_F(DialogTest, ChooseFileEscapeDeleteAndNothingFound) {
  const fs::path d = h.AddDrive('D');
  h.state.startup.globalConfigDrive = "D:";
  h.state.work.configuration.globalConfigName = "OLD.GCF";
  ChooseFile(h.state, h.sv());  // no file: nothing shown, no key read
  EXPECT_EQ(h.keys.ReadCount(), 0);
  // The old choice is dropped even when there is nothing to choose from, so no earlier global file
  // stays in force.
  EXPECT_EQ(h.state.work.configuration.globalConfigName, "");

  WriteFile(d / "A.GCF", {});
  h.keys.Esc();
  ChooseFile(h.state, h.sv());
  EXPECT_FALSE(h.state.work.configuration.configFromFile);
  EXPECT_EQ(h.state.work.configuration.globalConfigName, "");

  h.keys.Extended(83).Extended(83);  // DEL twice chooses, deletes nothing
  ChooseFile(h.state, h.sv());
  Done();
  EXPECT_EQ(h.state.work.configuration.globalConfigName, "D:A.GCF");
  EXPECT_TRUE(fs::exists(d / "A.GCF"));
  EXPECT_TRUE(Shown("CHOOSE FILE"));

  h.state.flow.fileDialogMode = DialogChooseFile;
  h.keys.Enter();
  FileDialog(h.state, h.sv());
  Done();
  // FileDialog puts the mode back to SELECT FILE after the dialog, so a caller has to set the mode
  // before each call that wants another one.
  EXPECT_EQ(h.state.flow.fileDialogMode, DialogSelectFile);
  EXPECT_TRUE(h.state.work.configuration.configFromFile);
}

// ---- ENTER FILE NAME

TEST_F(DialogTest, FileNameEditing) {
  h.state.work.radioType = Radio7340;
  struct Case {
    std::initializer_list<int> keys;
    const char* name;
  };
  // The buffer has eight places, and typing overwrites. After abcdefgh the cursor stays on the
  // last place, so i and then j replace the h and the result is abcdefgj. Two steps left from the
  // end of abc reach the b, which X replaces. K, M, H and P are letters here, not arrows, while
  // the dot, slash and semicolon are refused. RETURN inside the help ends the help, and the next b
  // still joins the name.
  const Case cases[] = {
      {{'a', 'b', 13}, "ab.40"},
      {{'a', 'b', 8, 'c', 13}, "ac.40"},
      {{'a', 'b', 'c', 0, 75, 0, 75, 'X', 13}, "aXc.40"},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 13}, "abcdefgj.40"},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 8, 13}, "abcdefg.40"},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 8, 8, 13}, "abcdef.40"},
      {{'a', '.', '/', 'b', 13}, "ab.40"},
      {{'K', 'M', 'H', 'P', ';', 'q', 13}, "KMHPq.40"},
      {{'-', '_', '9', 13}, "-_9.40"},
      {{'m', 'y', ' ', 'f', 13}, "myf.40"},
      {{8, 0, 75, 'z', 0, 77, 0, 77, 'y', 13}, "z y.40"},
      {{'a', 0, 59, 13, 'b', 13}, "ab.40"},
  };
  for (const auto& c : cases) {
    h.keys.Codes(c.keys);
    std::string name = "BEFORE.40";
    bool aborted = true;
    EnterFileName(h.state, h.sv(), name, aborted);
    EXPECT_FALSE(aborted);
    std::string expected = c.name;
    // The table may show a gap that the cursor jumped over; the dialog drops blanks from the
    // finished name, so they are taken out of the expected one too.
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(name, expected);
    Done();
  }
}

TEST_F(DialogTest, FileNameScreenEmptyReturnAndEscape) {
  h.keys.OnRead([this](int reads) {
    if (reads == 0) {
      EXPECT_EQ(h.Text(1, 1, 19), " ENTER FILE NAME   ");
      EXPECT_EQ(h.Text(1, 2, 74),
                "Enter characters, RETURN. HELP available, ESCape to Exit-(file not saved).");
      EXPECT_FALSE(h.IsReverse(1, 2));
      EXPECT_EQ(h.Text(16, 5, 8), std::string(8, ' '));
      EXPECT_TRUE(h.IsReverse(16, 5));
      EXPECT_EQ(h.console.WhereX(), 16);
      EXPECT_EQ(h.console.WhereY(), 5);
    } else if (reads == 1) {
      // RETURN on the empty buffer: a beep and the prompt, the dialog stays.
      EXPECT_EQ(h.sound.tones.size(), 1u);
      EXPECT_EQ(h.Text(1, 2, 17), "Enter characters,");
    } else if (reads == 2) {
      EXPECT_EQ(h.Text(16, 5, 8), "q       ");
      EXPECT_EQ(h.Text(1, 2, 17), std::string(17, ' '));  // cleared by the character
      EXPECT_EQ(h.console.WhereX(), 17);
    }
  });
  // RETURN is read first and refused because the buffer is empty, then q replaces the prompt, and
  // ESC leaves with name untouched.
  h.keys.Enter().Key('q').Esc();
  std::string name = "KEEP.40S";
  bool aborted = false;
  EnterFileName(h.state, h.sv(), name, aborted);
  Done();
  EXPECT_TRUE(aborted);
  EXPECT_EQ(name, "KEEP.40S");
}

TEST_F(DialogTest, FileNameHelpMenu) {
  h.keys.OnRead([this](int reads) {
    if (reads == 3) {
      EXPECT_EQ(h.Text(1, 1, 19), "SELECT TYPE OF HELP");
      EXPECT_EQ(h.Text(1, 2, 25), " Use ARROWS, RETURN exits");
      EXPECT_EQ(h.Text(1, 4, 17), " [  FILE NAME  ] ");
      EXPECT_EQ(h.Text(19, 4, 17), " [ USABLE KEYS ] ");
    }
    if (reads == 7) {
      EXPECT_EQ(h.Text(1, 3, 19), " [ USABLE KEYS ]  :");
      EXPECT_EQ(h.Text(1, 4, 30), "The backspace key, cursor left");
    }
    if (reads == 9) {
      EXPECT_EQ(h.Text(1, 1, 19), " ENTER FILE NAME   ");
      EXPECT_EQ(h.Text(16, 5, 8), "x       ");
    }
  });
  // Read 0 is the x, and F1 takes reads 1 and 2, so the help menu is up before read 3. The arrow
  // and the second F1 end at read 6, and the text for USABLE KEYS is up before read 7. ESC and
  // RETURN lead back before read 9, with the x still in the buffer.
  h.keys.Key('x').Extended(59).Extended(77).Extended(59).Esc().Enter().Esc();
  std::string name = " ";
  bool aborted = false;
  EnterFileName(h.state, h.sv(), name, aborted);
  Done();
  EXPECT_TRUE(aborted);
}

// ---- SAVE FILE TO

TEST_F(DialogTest, NewFileFromTypedName) {
  AddChannel(1);
  h.keys.Enter().Type("my file").Enter();
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(h.state.work.currentFileName, "myfile.40S");
  EXPECT_TRUE(fs::exists(drive / "myfile.40S"));
  // One channel makes one record of 27 bytes. The blank typed in the name is gone, and the file
  // keeps the lower case of the typing.
  EXPECT_EQ(fs::file_size(drive / "myfile.40S"), 27u);
  EXPECT_TRUE(fs::exists(drive / "myfile.GL1"));
}

TEST_F(DialogTest, SaveMenuScreen) {
  h.keys.OnRead([this](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(1, 1, 16), "SAVE FILE TO    ");
    EXPECT_EQ(h.Text(1, 4, 18), " [   NEW FILE    ]");
    EXPECT_TRUE(h.IsReverse(1, 4));
    EXPECT_EQ(h.Text(19, 4, 18), " [  UPDATE FILE  ]");
    EXPECT_EQ(h.Text(37, 4, 18), " [ FILE NOT SAVED]");
    EXPECT_EQ(h.Text(40, 1, 26), "Current filename : No Name");
  });
  h.keys.Esc();
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(DialogTest, NotSavedEscapedAndUpdate) {
  AddChannel(4);
  WritePair("OLD.40S", {1, 2});
  h.state.work.currentFileName = "OLD.40S";
  // Two steps right reach the third entry. Neither this nor ESC on UPDATE FILE may touch the file,
  // which keeps its two records, 54 bytes.
  h.keys.Extended(77).Extended(77).Enter();  // FILE NOT SAVED
  SaveFileTo(h.state, h.sv());
  h.keys.Extended(77).Esc();  // ESC
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(fs::file_size(drive / "OLD.40S"), 54u);

  h.keys.Extended(77).Enter();  // UPDATE FILE: written without a question
  SaveFileTo(h.state, h.sv());
  Done();
  // The old contents are replaced, not extended: the single channel in memory leaves 27 bytes.
  EXPECT_EQ(fs::file_size(drive / "OLD.40S"), 27u);
  EXPECT_EQ(h.state.work.currentFileName, "OLD.40S");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(DialogTest, UpdateWithoutANameIsNewFile) {
  for (const char* current : {" ", ""}) {
    h.state.work.currentFileName = current;
    // With a blank or an empty current name there is nothing to update, so the second entry leads
    // to the name entry as NEW FILE does.
    h.keys.Extended(77).Enter().Type("fresh").Enter();
    SaveFileTo(h.state, h.sv());
    Done();
    EXPECT_EQ(h.state.work.currentFileName, "fresh.40S");
    EXPECT_TRUE(fs::exists(drive / "fresh.40S"));
    // Both files must go before the next round, or the same name would bring up the replace
    // question and the keys would no longer fit.
    fs::remove(drive / "fresh.40S");
    fs::remove(drive / "fresh.GL1");
  }
  // FILE NOT SAVED stays what it is.
  h.state.work.currentFileName = " ";
  // Left from the first entry wraps to the third, FILE NOT SAVED.
  h.keys.Extended(75).Enter();
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(DialogTest, EscapeInNameEntryWritesNothing) {
  h.state.work.currentFileName = "KEEP.40S";
  h.keys.Enter().Type("xyz").Esc();
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(h.state.work.currentFileName, "KEEP.40S");
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(DialogTest, ThreeHundredFilesAskForADeletion) {
  struct Case {
    int files;
    bool asked;
  };
  for (const Case c : {Case{299, false}, Case{300, true}}) {
    fs::remove_all(drive);
    fs::create_directory(drive);
    // These are .40 files while the radio is a 7340S, so the limit counts the channel files of
    // other models too.
    ManyFiles(c.files, "40");
    screens.clear();
    // At 300 files the x is ignored and n declines, which ends the dialog without a name entry. At
    // 299 the name entry opens directly, and ESC leaves it.
    if (c.asked)
      h.keys.Enter().Key('x').Key('n');
    else
      h.keys.Enter().Esc();
    SaveFileTo(h.state, h.sv());
    Done();
    EXPECT_EQ(Shown("Is a file to be deleted ?"), c.asked) << c.files;
    EXPECT_EQ(Shown(" ENTER FILE NAME   "), !c.asked) << c.files;
    EXPECT_EQ(Entries(), static_cast<size_t>(c.files));
  }
}

TEST_F(DialogTest, DeletionMakesRoomForTheNewFile) {
  ManyFiles(299, "70");
  WritePair("VICTIM.40S", {1});
  // 299 empty files and one pair make 301 entries but 300 channel files, because the companion
  // does not count towards the limit.
  ASSERT_EQ(Entries(), 301u);
  AddChannel(3);
  // RETURN takes NEW FILE, Y agrees to a deletion, the next RETURN passes the notice and the one
  // after picks VICTIM, the sole 7340S file. A single RETURN deletes here, with no second DEL.
  h.keys.Enter().Key('Y').Enter().Enter().Type("new").Enter();
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_TRUE(Shown("The next file selected will be deleted."));
  EXPECT_FALSE(fs::exists(drive / "VICTIM.40S"));
  EXPECT_FALSE(fs::exists(drive / "VICTIM.GL1"));
  EXPECT_TRUE(fs::exists(drive / "new.40S"));
  EXPECT_EQ(h.state.work.currentFileName, "new.40S");
}

TEST_F(DialogTest, ThreeHundredFilesOfOtherModelsDeleteNothing) {
  // The limit is reached, but the deletion list offers files of the own model and there are none.
  // Nothing can be freed, so the dialog ends before the name entry.
  ManyFiles(300, "70");
  h.keys.Enter().Key('y').Enter();
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(Entries(), 300u);
  EXPECT_FALSE(Shown(" ENTER FILE NAME   "));
}

TEST_F(DialogTest, FreeSpaceThreshold) {
  struct Case {
    int64_t free;
    bool noSpace;
  };
  // The limit is 10 bytes: 9 is refused and 10 is enough. A size of -1, which means it could not
  // be found out, is treated as no space.
  const Case cases[] = {{9, true}, {-1, true}, {0, true}, {10, false}, {11, false}};
  for (const auto& c : cases) {
    h.drives->freeBytes = [&](int) { return c.free; };
    screens.clear();
    if (c.noSpace)
      h.keys.Enter().Key(' ').Enter();
    else
      h.keys.Enter().Esc();
    SaveFileTo(h.state, h.sv());
    Done();
    EXPECT_EQ(Shown(" No Space left on disk ! "), c.noSpace) << c.free;
    EXPECT_EQ(Shown(" Insert a blank formatted disk or delete some files."), c.noSpace);
    EXPECT_EQ(Shown(" ENTER FILE NAME   "), !c.noSpace) << c.free;
    EXPECT_EQ(Entries(), 0u);
  }
}

TEST_F(DialogTest, ExistingNameReplacedOrRetyped) {
  WritePair("MYFILE.40S", {1, 2, 3});
  AddChannel(8);
  // N: the model's files are shown, RETURN, then the name entry again with an empty buffer.
  h.keys.Enter().Type("myfile").Enter().Key('x').Key('N');
  // RETURN is read 0, the six letters are 1 to 6 and the second RETURN is 7, so the question is up
  // before read 8. The x is ignored, N is read 9, the list is up before read 10, and the emptied
  // name entry before read 11.
  h.keys.OnRead([this](int reads) {
    if (reads == 8) {
      EXPECT_EQ(h.Text(1, 4, 33), "The file myfile   already exists.");
      EXPECT_TRUE(h.IsReverse(10, 4));
      EXPECT_EQ(h.Text(1, 11, 26), "Replace Anyway ? (Y or N) ");
    }
    if (reads == 10) {
      EXPECT_EQ(h.Text(1, 4, 18), " [ MYFILE  .40S ] ");
    }
    if (reads == 11) {
      EXPECT_EQ(h.Text(16, 5, 8), std::string(8, ' '));
    }
  });
  h.keys.Enter().Type("other").Enter();
  SaveFileTo(h.state, h.sv());
  Done();
  // 81 bytes are the three old records, so the refused file was left alone, and the one channel
  // went to the other name.
  EXPECT_EQ(fs::file_size(drive / "MYFILE.40S"), 81u);
  EXPECT_EQ(fs::file_size(drive / "other.40S"), 27u);

  // Y: the existing pair is overwritten under its own name.
  h.keys.Enter().Type("MyFile").Enter().Key('y');
  SaveFileTo(h.state, h.sv());
  Done();
  EXPECT_EQ(fs::file_size(drive / "MYFILE.40S"), 27u);
  // The current name takes the case just typed although the file on disk stays MYFILE.40S. The
  // four entries below show that no second pair was made.
  EXPECT_EQ(h.state.work.currentFileName, "MyFile.40S");
  EXPECT_EQ(Entries(), 4u);
}

TEST_F(DialogTest, RefusedNameIsNotKeptForALaterUpdate) {
  WritePair("MYFILE.40S", {1, 2, 3});
  // Compares the contents, because a file rewritten with the same number of channels would have
  // the same size.
  const auto before = ReadFile(drive / "MYFILE.40S");
  AddChannel(8);
  for (const char* start : {"KEEP.40S", " "}) {
    h.state.work.currentFileName = start;
    // NEW FILE, the existing name, N, RETURN after the list, then ESC in the name entry.
    h.keys.Enter().Type("myfile").Enter().Key('N').Enter().Esc();
    SaveFileTo(h.state, h.sv());
    Done();
    // The refused name must not replace the earlier one, or UPDATE FILE, which asks no question,
    // would overwrite the file the user chose to keep.
    EXPECT_EQ(h.state.work.currentFileName, start);
    // UPDATE FILE now writes to the name from before the dialog (or asks for one), never
    // to the refused file.
    if (std::string(start) == " ")
      h.keys.Extended(77).Enter().Esc();
    else
      h.keys.Extended(77).Enter();
    SaveFileTo(h.state, h.sv());
    Done();
    EXPECT_EQ(ReadFile(drive / "MYFILE.40S"), before) << start;
  }
  // The update of the first round wrote here, so that update did save and did not merely spare
  // MYFILE.
  EXPECT_TRUE(fs::exists(drive / "KEEP.40S"));
}

TEST_F(DialogTest, SaveDialogThroughFileDialog) {
  AddChannel(2);
  h.state.flow.fileDialogMode = DialogSaveFile;
  h.state.flow.menuChoice = 7;
  h.keys.Enter().Type("viadlg").Enter();
  FileDialog(h.state, h.sv());
  Done();
  EXPECT_EQ(h.state.flow.fileDialogMode, DialogSelectFile);
  // Saving leaves the menu choice as it was, unlike a load through SELECT FILE, after which it is
  // 3.
  EXPECT_EQ(h.state.flow.menuChoice, 7);
  EXPECT_TRUE(fs::exists(drive / "viadlg.40S"));
}

}  // namespace
}  // namespace tavir
