/*
 * Draws the messages around the decoding of an EPROM image. The wait and the corrupted-file
 * screens clear the window and use fixed positions, while decode notices are written at the
 * cursor, one after another, without clearing through Ui.
 */
#include "screens/eprom/decoding.h"

#include <cstdio>
#include <string>

namespace tavir {

namespace {

// Where the decoding screens draw their two lines: the wait and the corrupted file.
constexpr int kDecodingColumn = 19, kDecodingRow = 11;
constexpr int kCorruptedColumn = 8, kCorruptedRow = 11;

}  // namespace

void ShowDecodingPleaseWait(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt(" Reading and Decoding EPROM data. ", kDecodingColumn, kDecodingRow, true);
  ui.ShowAt("         Please Wait....          ", kDecodingColumn, kDecodingRow + 1, true);
}

void ShowDecodeNotice(Ui& ui, const DecodeNotice& notice) {
  // There is no default branch, so a kind not listed here writes nothing.
  switch (notice.kind) {
    case DecodeNoticeKind::GenerationError:
      ui.Write("\a  ERROR in GENeration.. try again\r\n");
      break;
    case DecodeNoticeKind::IllegalRecord: {
      const std::string hashes(72, '#');
      ui.Write("\x0C\r\n");
      ui.Write(hashes + "\r\n");
      ui.Write("illegal record\a\r\n");
      ui.Write(hashes + "\r\n");
      std::string bytes;
      // Each header byte becomes a blank and two hex digits, so 0x0A gives " 0A"; with the
      // terminator that is four characters, well within buf.
      for (uint8_t b : notice.header) {
        char buf[8];
        std::snprintf(buf, sizeof buf, " %02X", b);
        bytes += buf;
      }
      ui.Write(bytes + "\r\n");
      break;
    }
    case DecodeNoticeKind::ChainBroken:
      ui.Write("\a  ERROR in block chain.. rest of EPROM not decoded\r\n");
      break;
  }
}

// Blocks until a key is pressed, so the message cannot be overwritten by the caller's next screen.
void ShowFileCorrupted(Ui& ui) {
  ui.ClearWindow();
  ui.ErrorBeep();
  ui.ErrorBeep();
  ui.ShowAt("                    File Corrupted !                      ", kCorruptedColumn,
            kCorruptedRow, true);
  ui.ShowAt(" Not able to decode this EPROM. Hit any key to continue...", kCorruptedColumn,
            kCorruptedRow + 1, true);
  ui.WaitKey();
}

}  // namespace tavir
