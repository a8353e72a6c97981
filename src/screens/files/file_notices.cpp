/*
 * Words the result codes of file steps and shows them, or the too-many-channels text, on a cleared
 * window that stays until a key is pressed. FileErrorNotice only builds the string; ShowFileError
 * draws it and hands the code back unchanged. ShowCapacityWarning stands apart from the codes and
 * picks one of two fixed texts.
 */
#include "screens/files/file_notices.h"

namespace tavir {

// Most texts put the file name last, so the cut at the end shortens the name before the prompt.
// Codes 5 and 241 leave the name out, and an unlisted code is printed as a number after the name.
std::string FileErrorNotice(const std::string& fileName, int code) {
  std::string n;
  switch (code) {
    case 0:
      return "";
    case 2:
      n = " No file " + fileName + " found, hit a key to continue.. ";
      break;
    case 3:
      n = " Path not found, hit a key to continue.. " + fileName;
      break;
    case 4:
      n = " Too many files open - add \"FILES=20\" to config.sys, hit a key to continue.. " +
          fileName;
      break;
    case 5:
      n = " File access denied, hit a key to continue.. ";
      break;
    case 100:
      n = " Read past end of file - possible incompatible file, hit a key to continue.. " +
          fileName;
      break;
    case 101:
      n = " Write error - disk maybe full, hit a key to continue.. " + fileName;
      break;
    case 150:
      n = " Disk write protected, hit a key to continue.. " + fileName;
      break;
    case 152:
      n = " Drive not ready, hit a key to continue.. " + fileName;
      break;
    case 154:
      n = " CRC error - data corrupted, hit a key to continue.. " + fileName;
      break;
    case 156:
      n = " Disk seek error, hit a key to continue.. " + fileName;
      break;
    case 158:
      n = " Sector not found, hit a key to continue.. " + fileName;
      break;
    case 241:
      n = " Write access denied, protected file; hit a key to continue.. ";
      break;
    default:
      n = " Unknown error ! Hit a key to continue.. " + fileName + " " + std::to_string(code);
      break;
  }
  // The texts of codes 4 and 100 are 77 characters long before the name, so three characters of
  // the name still fit.
  if (n.size() > 80) n.resize(80);
  return n;
}

// Where the file notices draw: the line of a file error, the four lines of too many channels.
constexpr int kFileErrorColumn = 2, kFileErrorRow = 12;
constexpr int kCapacityColumn = 4, kCapacityRow = 10;

int ShowFileError(Ui& ui, const std::string& fileName, int code) {
  // Returns before the window is cleared: a step that went well leaves the caller's screen as it
  // was.
  if (code == 0) return 0;
  ui.ClearWindow();
  ui.ShowDataAt(FileErrorNotice(fileName, code), kFileErrorColumn, kFileErrorRow, true);
  ui.WaitKey();
  return code;
}

void ShowCapacityWarning(Ui& ui, bool inThisFile) {
  static const char* const kInFile[] = {
      " There are too many channels in this file to add them all too the     ",
      " channels already loaded. Note that channels near the end of the file ",
      " will not be loaded.                                                  ",
      "                     Hit a Key to Continue...                         "};
  static const char* const kListFull[] = {
      " There are too many channels entered to add any more from a file,  ",
      " please delete some channels or restart to clear channels already  ",
      " loaded to make space for those in the file.                       ",
      "                     Hit a Key to Continue...                      "};
  ui.ClearWindow();
  ui.ErrorBeep();
  // Both tables must keep exactly four lines, as the loop below counts to 4 for either one and
  // fills rows 10 to 13.
  const char* const* lines = inThisFile ? kInFile : kListFull;
  for (int i = 0; i < 4; ++i) ui.ShowAt(lines[i], kCapacityColumn, kCapacityRow + i, true);
  ui.WaitKey();
}

}  // namespace tavir
