/*
 * Runs the dialogs that load, choose, save and delete files, as set by the file dialog mode in the
 * program state. Each one lists a drive into menu data, lets a FileBrowser pick an entry, and
 * turns the pick into a file name. Loading and saving then pass that name to ReadChannelFile or
 * WriteChannelFile, while choosing only records it in the configuration. The current file name in
 * s.work links the steps: the dialogs set it, put it back on some ways out, and save under it.
 */
#include "screens/files/file_dialog.h"

#include <algorithm>

#include "chanfile/channel_file_format.h"
#include "screens/files/channel_file.h"
#include "screens/files/directory.h"
#include "screens/files/file_browser.h"
#include "screens/files/file_notices.h"

namespace tavir {
namespace {

const char* const kLoadingAndSorting = " Loading and Sorting Files. ";
// Where the files are said to be loading and sorting (SELECT FILE, CHOOSE FILE).
constexpr int kLoadingColumn = 20, kLoadingRow = 10;
constexpr int kLineStart = 1;

// Both help texts are put in as the first help entry of a file list, the only one the browser
// shows in file mode.
const std::vector<std::string> kFunctionsHelp = {
    "The following functions are available :-",
    "Arrow keys    - to select the file",
    "RETURN key    - to load the file",
    "DEL key       - twice to remove the file",
    "HELP key (F1) - to select help",
    "Page UP/DOWN  - page up, page down",
    "ESCape key    - to exit File Selection and Help."};

const std::vector<std::string> kSuffixHelp = {
    "The suffixes on the end of each filename have the following meanings:-",
    ".40       the file was created for an 7340  Tcvr.",
    ".40S      the file was created for an 7340S Tcvr.",
    ".40B      the file was created for an 7340B Tcvr.",
    ".70       the file was created for an 7370  Tcvr.",
    ".70S      the file was created for an 7370S Tcvr."};

const char* const kFileNamePrompt =
    "Enter characters, RETURN. HELP available, ESCape to Exit-(file not saved).";

// A single blank counts as no name here, just as WriteChannelFile and ReadChannelFile do nothing
// for it.
bool NoName(const std::string& name) {
  return name.empty() || name == " ";
}

// ".40 ", ".40S", ".40B", ".70 ", ".70S".
std::string ModelSuffix(RadioType type) {
  std::string ext = std::string(".") + ModelExtension(type);
  ext.resize(4, ' ');
  return ext;
}

// Erases the channel file and, without reporting a failure, its companion.
void ErasePair(ProgramState& s, Services& sv, const std::string& name) {
  const std::string prefix = ChannelFilePrefix(s.startup);
  ShowFileError(sv.ui, prefix + name, sv.drives.Erase(prefix + name));
  // The companion is erased even when erasing the channel file failed. A name that yields no
  // companion name has nothing more to erase.
  if (const auto companion = CompanionName(name)) sv.drives.Erase(prefix + *companion);
}

// A blank is allowed while typing because the field is edited by position; EnterFileName takes the
// blanks out at the end.
bool IsNameCharacter(int code) {
  return code == ' ' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z') || code == '-' || code == '_';
}

}  // namespace

// Saving and choosing are one-time modes: each sets the mode back, so the next call loads a file
// unless a caller asks for something else.
void FileDialog(ProgramState& s, Services& sv) {
  if (s.flow.fileDialogMode == DialogSaveFile) {
    SaveFileTo(s, sv);
    s.flow.fileDialogMode = DialogSelectFile;
  } else if (s.flow.fileDialogMode == DialogChooseFile) {
    ChooseFile(s, sv);
    s.flow.fileDialogMode = DialogSelectFile;
  } else {
    bool deleted = false;
    // After a deletion the whole selection starts again, question and warning included, so the
    // list is read anew without the erased file.
    do {
      SelectFile(s, sv, deleted);
    } while (deleted);
    // Carried to the main loop's next MainMenu, which opens on READ EPROM.
    s.flow.menuChoice = ItemReadEprom;
  }
}

// Where SELECT FILE draws: the question of the files to list, the notice of no files, the
// warning page (a heading and its lines below it, twice), the loading line.
constexpr int kDisplayColumn = 15, kDisplayRow = 12;
constexpr int kNoFilesColumn = 26, kNoFilesRow = 10;
constexpr int kWarningColumn = 3, kWarningRow = 3, kChannelsHeadingRow = 5,
              kConfigurationHeadingRow = 10, kConfigurationTextRow = 12, kWarningKeyRow = 17;
constexpr int kLoadingFileColumn = 32, kLoadingFileRow = 12;

void SelectFile(ProgramState& s, Services& sv, bool& deleted) {
  Ui& ui = sv.ui;
  deleted = false;
  ui.ShowAt(kLoadingAndSorting, kLoadingColumn, kLoadingRow, true);
  ui.ShowAt(" Display", kDisplayColumn, kDisplayRow, false);
  ui.Write(std::string(" ") + ModelName(s.work.radioType) + " ");
  ui.CursorOn();
  ui.Write("files only (Y/N) ? (Y)");
  // Two steps back put the cursor from behind the closing bracket onto the Y, the default answer.
  ui.Write("\b\b");
  int code = 0;
  bool extended = false;
  ui.ReadKeyCode(code, extended);
  ui.CursorOff();
  // Only N or n lists the files of all models; each other key, RETURN and ESC among them, counts
  // as yes.
  const FileKind kind = code == 'N' || code == 'n' ? AllChannelFiles : ModelFiles;

  MenuData list;
  const bool found = ListFiles(s, sv, list, kind);
  // An empty list has no first help entry to replace, hence the check.
  if (!list.helpLines.empty())
    list.helpLines[0] = kind == AllChannelFiles ? kSuffixHelp : kFunctionsHelp;
  list.mode = 0;
  if (!found) {
    // `deleted` is still false here, so FileDialog's loop also ends when the last file listed has
    // just been erased.
    ui.ClearWindow();
    ui.ShowAt(" No Files Available to Load ! ", kNoFilesColumn, kNoFilesRow, true);
    ui.ShowAt("  Push Any Key to Continue.   ", kNoFilesColumn, kNoFilesRow + 1, true);
    ui.WaitKey();
    ui.ClearWindow();
    return;
  }

  ui.ClearWindow();
  ui.ShowAt(" WARNING !! ", kWarningColumn, kWarningRow, true);
  ui.ShowAt(" Channel INFORMATION ", kWarningColumn, kChannelsHeadingRow, true);
  ui.ShowAt(" Loading a data file will ADD the channels previously stored in the file",
            kWarningColumn, kChannelsHeadingRow + 1, false);
  ui.ShowAt(" to the channels currently in memory.", kWarningColumn, kChannelsHeadingRow + 2,
            false);
  ui.ShowAt(" NOTE: Normally the channels in memory will be those in the EPROM.", kWarningColumn,
            kChannelsHeadingRow + 3, false);
  ui.ShowAt(" Configuration Settings - (TWO TONE AND OPTION SN) ", kWarningColumn,
            kConfigurationHeadingRow, true);
  ui.ShowAt(" The current configuration settings will be replaced by those", kWarningColumn,
            kConfigurationTextRow, false);
  ui.ShowAt(" contained in the data file.", kWarningColumn, kConfigurationTextRow + 1, false);
  ui.ShowAt(" To abort the loading of the data file press ESCape when the files are",
            kWarningColumn, kConfigurationTextRow + 2, false);
  ui.ShowAt(" displayed.", kWarningColumn, kConfigurationTextRow + 3, false);
  ui.ShowAt("                  Hit a key to continue..                ", kWarningColumn,
            kWarningKeyRow, false);
  ui.WaitKey();

  // The extension is hidden when one model's files are listed, and kept when all are, where it
  // tells the models apart.
  const BrowserResult chosen = FileBrowser(s, sv, list, true, kind != AllChannelFiles).Run(1);
  ui.ClearWindow();
  ui.ShowAt(" Loading File.. ", kLoadingFileColumn, kLoadingFileRow, true);
  if (!chosen.escaped && chosen.selection >= 1 && chosen.selection <= list.itemCount) {
    // Kept because a deletion must not make the erased file the current one; the old name is put
    // back after ErasePair.
    const std::string previous = s.work.currentFileName;
    const std::string name = NameFromEntry(list.items[chosen.selection - 1]);
    s.work.currentFileName = name;
    if (chosen.deleteRequested) {
      ErasePair(s, sv, name);
      s.work.currentFileName = previous;
      deleted = true;
    } else {
      ReadChannelFile(s, sv, name);
      // Sorting does not depend on how the read went: channels taken before a read error or a full
      // list stay in the working list and need their order too.
      s.work.workingList.SortList();
    }
  }
  ui.ClearWindow();
}

// Records which global configuration file to use without opening it. The old name is cleared
// first, so after ESC it stays empty and configFromFile is false.
void ChooseFile(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  s.work.configuration.globalConfigName.clear();
  ui.ShowAt(kLoadingAndSorting, kLoadingColumn, kLoadingRow, true);
  MenuData list;
  const bool found = ListFiles(s, sv, list, GlobalConfigFiles);
  list.title = "CHOOSE FILE";
  if (!list.helpLines.empty()) list.helpLines[0] = kFunctionsHelp;
  list.mode = 0;
  if (found) {
    s.work.configuration.configFromFile = false;
    const BrowserResult chosen = FileBrowser(s, sv, list, true, false).Run(1);
    if (!chosen.escaped && chosen.selection >= 1 && chosen.selection <= list.itemCount) {
      // Opened later by the drive it was listed from, whatever the current drive is then.
      s.work.configuration.globalConfigName = DrivePrefixOf(s.startup.globalConfigDrive) +
                                              NameFromEntry(list.items[chosen.selection - 1]);
      s.work.configuration.configFromFile = true;
    }
  }
  ui.ClearWindow();
}

// The order of the entries matters: SaveFileTo tests the selection as 1 for a new file, 2 for an
// update and 3 for not saving. Each entry carries its own help because this menu runs outside file
// mode.
MenuData SaveFileMenu() {
  MenuData m;
  m.mode = 0;
  m.title = "SAVE FILE TO    ";
  m.Add(" [   NEW FILE    ]",
        {"Selecting this option will prompt the operator for a new file name under",
         "which the current data will be stored.",
         "A maximum of 300 files may be stored if there is sufficient disk space."});
  m.Add(" [  UPDATE FILE  ]", {"Selecting this option will save the current data under the name of",
                               "the file that was selected to be modified. The intitial file",
                               "data will be destroyed."});
  m.Add(" [ FILE NOT SAVED]", {"Selecting this option will cause the current data to be lost."});
  return m;
}

MenuData FileNameHelpMenu() {
  MenuData m;
  // Mode 1 gives the browser the prompt that says RETURN exits. EnterFileName ignores what was
  // picked, as the help itself is read with F1.
  m.mode = 1;
  m.title = "SELECT TYPE OF HELP";
  m.Add(
      " [  FILE NAME  ] ",
      {"The file name should consist of the characters \"a\" to \"z\" and \"0\" to \"9\".",
       "The file name must be at least one character long (max 8) and must not", "already exist."});
  m.Add(" [ USABLE KEYS ] ",
        {"The backspace key, cursor left and right keys and the space bar may be",
         "used to manipulate the file name. All spaces will be removed from the", "file name."});
  return m;
}

// Where SAVE FILE TO draws: the notice of a full disk, and the question of a name in use (the
// name is shown on its first line).
constexpr int kNoSpaceColumn = 20, kNoSpaceRow = 10, kNoSpaceHintColumn = 10, kNoSpaceHintRow = 12;
constexpr int kExistsRow = 4, kExistsNameColumn = 10, kExistsTailColumn = 19, kAnotherNameRow = 6,
              kInUseRow = 8, kReplaceRow = 11;

// Asks how to save, gets a name if a new file is wanted, and writes the pair at the end. Each
// early return leaves without writing, and the channels in memory stay as they are.
void SaveFileTo(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  // A name the operator refused to replace must not survive an abandoned dialog, or a later
  // UPDATE FILE would overwrite that file without a question.
  const std::string nameAtStart = s.work.currentFileName;
  const MenuData menu = SaveFileMenu();
  const BrowserResult chosen = FileBrowser(s, sv, menu, false, false).Run(1);
  int choice = chosen.selection;
  // Without a current name there is no file to update, so choice 2 is treated as a new file.
  if (NoName(s.work.currentFileName) && choice != 3) choice = 1;
  if (chosen.escaped || choice == 3) return;

  if (choice == 1) {
    MenuData all;
    // ListFiles stops at kMaxListedFiles, so reaching that number means the list is full. One file
    // has to go before a new name is asked for, and if none is deleted the save ends.
    if (ListFiles(s, sv, all, AllChannelFiles) && all.itemCount >= kMaxListedFiles) {
      bool cancelled = false;
      DeleteFileDialog(s, sv, cancelled);
      if (cancelled) return;
    }
    // A missing drive, reported as -1 free bytes, ends here too.
    if (FreeDiskBytes(s.startup, sv) < 10) {
      ui.WaitReturnPrompt();
      ui.ShowAt(" No Space left on disk ! ", kNoSpaceColumn, kNoSpaceRow, true);
      ui.ShowAt(" Insert a blank formatted disk or delete some files.", kNoSpaceHintColumn,
                kNoSpaceHintRow, false);
      ui.WaitReturn();
      return;
    }
    bool refused = false;
    for (;;) {
      bool aborted = false;
      // The name goes straight into the current file name, so from here until the write it may be
      // one the operator has not yet agreed to replace.
      EnterFileName(s, sv, s.work.currentFileName, aborted);
      if (aborted) {
        // On ESC EnterFileName gives back the name it was called with, which after a refusal is
        // the refused one. Only then is the name from the start needed.
        if (refused) s.work.currentFileName = nameAtStart;
        return;
      }
      if (!FileExists(s, sv, s.work.currentFileName, ModelFiles)) break;

      MenuData existing;
      // Listed before the question, so the names in use are ready if the answer is no.
      ListFiles(s, sv, existing, ModelFiles);
      ui.ClearWindow();
      ui.ShowAt("The file ", kLineStart, kExistsRow, false);
      ui.ShowDataAt(s.work.currentFileName.substr(0, s.work.currentFileName.find('.')),
                    kExistsNameColumn, kExistsRow, true);
      ui.ShowAt("already exists.", kExistsTailColumn, kExistsRow, false);
      ui.ShowAt("Another name will have to be entered.", kLineStart, kAnotherNameRow, false);
      ui.ShowAt("The file names that are also in use will be displayed if you choose not",
                kLineStart, kInUseRow, false);
      ui.ShowAt("to replace the file.", kLineStart, kInUseRow + 1, false);
      ui.ShowAt("Replace Anyway ? (Y or N) ", kLineStart, kReplaceRow, true);
      const bool replace = ui.AskYesNo();
      ui.ClearPromptLine();
      ui.ShowPrompt(" Wait.", false);
      if (replace) break;
      refused = true;
      // In mode 2 the browser draws its first page and returns at once; WaitReturn then holds the
      // names on the screen until the operator is ready to type another.
      existing.mode = 2;
      FileBrowser(s, sv, existing, false, false).Run(1);
      ui.WaitReturn();
    }
  }
  // Reached directly by UPDATE FILE, which overwrites without a question, or from the loop with a
  // name that is free or may be replaced.
  WriteChannelFile(s, sv, s.work.currentFileName);
}

// ENTER FILE NAME's field of eight characters.
constexpr int kNameFieldColumn = 16, kNameFieldRow = 5;

namespace {

// Typed makes the caller redraw the field, Moved needs only the cursor, and None leaves the key to
// the caller's own tests.
enum class NameEdit { None, Typed, Moved };

// A key of the eight-character name field at cursor p (1 to 8): a name character or
// Backspace changes the name, Left and Right move the cursor; None for any other key.
NameEdit EditName(int code, bool extended, std::string& buffer, int& p) {
  // `extended` must be checked here, unlike in the browser: the capitals K and M share their codes
  // with Left and Right but are valid in a name.
  if (!extended && IsNameCharacter(code)) {
    buffer[p - 1] = static_cast<char>(code);
    // The cursor stops at 8, so a ninth character replaces the eighth.
    p = std::min(p + 1, 8);
    return NameEdit::Typed;
  }
  if (!extended && code == scan::Backspace) {
    // In a full field the cursor rests on the last character instead of behind it, so Backspace
    // blanks that one and stays. Elsewhere it blanks the character to the left and steps back:
    // with "ABC" and p = 4 it removes C and p becomes 3. At p = 1 nothing changes.
    if (p == 8 && buffer[7] != ' ') {
      buffer[7] = ' ';
    } else if (p > 1) {
      buffer[p - 2] = ' ';
      --p;
    }
    return NameEdit::Typed;
  }
  if (extended && (code == scan::Left || code == scan::Right)) {
    p = code == scan::Left ? std::max(p - 1, 1) : std::min(p + 1, 8);
    return NameEdit::Moved;
  }
  return NameEdit::None;
}

}  // namespace

// Starts from an empty field, not from the old name, and edits a separate buffer. fileName gets
// the new name only after RETURN on a field that is not blank.
void EnterFileName(ProgramState& s, Services& sv, std::string& fileName, bool& aborted) {
  Ui& ui = sv.ui;
  const std::string remembered = fileName;
  aborted = false;
  bool promptShown = false;
  auto showHeading = [&] {
    ui.ShowTitle(" ENTER FILE NAME   ");
    ui.ShowPrompt(kFileNamePrompt, false);
    promptShown = true;
  };
  auto showPrompt = [&] {
    ui.ShowPrompt(kFileNamePrompt, false);
    promptShown = true;
  };
  auto clearPrompt = [&] {
    if (promptShown) ui.ClearPromptLine();
    promptShown = false;
  };
  ui.ClearWindow();
  ui.DrawFrame();
  ui.ClearWorkArea();
  showHeading();
  ui.CursorOn();

  std::string buffer(8, ' ');
  int p = 1;
  auto showBuffer = [&] { ui.ShowDataAt(buffer, kNameFieldColumn, kNameFieldRow, true); };
  auto allBlank = [&] { return buffer.find_first_not_of(' ') == std::string::npos; };
  showBuffer();
  for (;;) {
    // Set before each key, because drawing the field or the prompt leaves the cursor elsewhere.
    ui.GotoXY(kNameFieldColumn + p - 1, kNameFieldRow);
    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    if (const NameEdit edit = EditName(code, extended, buffer, p); edit != NameEdit::None) {
      if (edit == NameEdit::Typed) showBuffer();
      clearPrompt();
    } else if (extended && code == scan::F1) {
      const MenuData help = FileNameHelpMenu();
      FileBrowser(s, sv, help, false, false).Run(1);
      // The help browser drew over the work area and cleared the title and prompt lines on
      // leaving, so all of them are drawn again. The buffer and the cursor position are untouched.
      ui.ClearWorkArea();
      ui.CursorOn();
      showHeading();
      showBuffer();
    } else if (!extended && code == scan::Return) {
      // RETURN on a blank field does not end the loop; it falls to the check below, which beeps
      // and shows the prompt.
      if (!allBlank()) break;
    } else if (!extended && code == scan::Esc) {
      aborted = true;
      break;
    } else {
      ui.ErrorBeep();
      showPrompt();
    }
    // Runs after each key that did not end the loop, so erasing the last character brings back the
    // prompt that clearPrompt has just taken away.
    if (allBlank()) {
      ui.ErrorBeep();
      showPrompt();
    }
  }

  if (aborted) {
    fileName = remembered;
    return;
  }
  std::string name = buffer + ModelSuffix(s.work.radioType);
  // Takes out blanks inside the name as well as the padding of name and suffix: "A B" with ".40 "
  // becomes "AB.40".
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  fileName = name;
}

// The line of the delete dialog's question and of its notice.
constexpr int kDeleteQuestionRow = 4;

void DeleteFileDialog(ProgramState& s, Services& sv, bool& cancelled) {
  Ui& ui = sv.ui;
  ui.ClearWorkArea();
  ui.ShowPrompt(" Hit Y for YES or N for NO.", false);
  ui.ShowAt("Is a file to be deleted ?", kLineStart, kDeleteQuestionRow, false);
  const bool yes = ui.AskYesNo();
  ui.ClearPromptLine();
  ui.ShowPrompt(" Wait.", false);
  // Set before the first way out, so each early return reports a cancel; only the path through
  // ErasePair turns it off.
  cancelled = true;
  if (!yes) return;
  ui.WaitReturnPrompt();
  ui.ShowAt("The next file selected will be deleted.", kLineStart, kDeleteQuestionRow, false);
  ui.WaitReturn();

  MenuData list;
  // No file of this model to choose from: nothing is deleted, as after the answer N.
  if (!ListFiles(s, sv, list, ModelFiles)) return;
  // RETURN is enough to delete here, as the notice before the list has said that the selected file
  // will go; DEL pressed twice has the same effect.
  const BrowserResult chosen = FileBrowser(s, sv, list, true, false).Run(1);
  if (chosen.escaped || chosen.selection < 1 || chosen.selection > list.itemCount) return;
  s.work.currentFileName = NameFromEntry(list.items[chosen.selection - 1]);
  ErasePair(s, sv, s.work.currentFileName);
  cancelled = false;
}

}  // namespace tavir
