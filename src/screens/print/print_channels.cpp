#include "screens/print/print_channels.h"

#include <cctype>

#include "channels/record_sheet.h"
#include "platform/printer.h"
#include "screen/menu.h"
#include "screens/files/file_notices.h"

namespace tavir {

namespace {

// Where PRINT CHANNELS draws: the label and field of a number entry, the line while printing,
// the lines of the printer's notices (one below the other from kPrinterNoticeRow).
constexpr int kLineStart = 1;
constexpr int kFieldColumn = 19, kFieldRow = 4;
constexpr int kPrintingColumn = 8, kPrintingRow = 5;
constexpr int kPrinterNoticeRow = 4;
// Used for erasing and for error messages, while writing and reading go through kReportFileName,
// so a change of name has to be made in both.
constexpr char kReportDosName[] = "ISOPRINT.PRN";

// SELECT ACTION's items: PRINT AGAIN, then ABORT PRINT.
constexpr int16_t kItemPrintAgain = 1;

// PRINT AGAIN chosen with RETURN; ESC, as ABORT PRINT, is no.
bool ChosePrintAgain(const MenuAnswer& answer) {
  return !answer.escaped && answer.item == kItemPrintAgain;
}

// The order of the entries fixes the choice numbers: CheckPrinter goes on asking for 1 and stops
// for anything else.
MenuData SelectActionMenu() {
  MenuData m;
  m.mode = 0;
  m.title = "SELECT ACTION   ";
  m.Add(" [ PRINT AGAIN   ]",
        {"The printer connection and printer will", "be checked again. Printing will occur",
         "if the printer is ok, otherwise the", "operator is repeatedly asked to rectify",
         "the printer or printer connection."});
  m.Add(" [ ABORT PRINT   ]",
        {"The request for the current print only", "is terminated and the printer situation",
         "will NOT have to be rectified."});
  return m;
}

// Title and prompt of the two number entries.
void ShowEntryScreen(Ui& ui, const char* label) {
  ui.ClearWindow();
  ui.ShowTitle(" PRINT CHANNELS");
  ui.ShowPrompt(" Enter Numbers or Letters, ESCape to EXIT. ", true);
  ui.ShowAt(label, kLineStart, kFieldRow, false);
}

void ShowPrintingInProgress(Ui& ui) {
  ui.ClearWorkArea();
  ui.ShowAt(" Printing in progress. ", kPrintingColumn, kPrintingRow, true);
}

// The notice of a printer that is not ready and the SELECT ACTION menu. Before printing the
// menu comes while the printer is not ready and PRINT AGAIN is chosen, and the printer's
// state at the end decides. After a sheet that did not reach the printer the menu comes at
// least once, as the printer's status may not show what went wrong, and only PRINT AGAIN
// with a ready printer prints again. True when printing goes ahead.
bool AskToRectify(WorkState& s, Services& sv, bool afterSend) {
  Ui& ui = sv.ui;
  ui.WaitReturnPrompt();
  ui.ShowAt("The printer is either disconnected or", kLineStart, kPrinterNoticeRow, false);
  ui.ShowAt("offline or out of paper.", kLineStart, kPrinterNoticeRow + 1, false);
  ui.ShowAt("Rectify the situation if possible.", kLineStart, kPrinterNoticeRow + 2, false);
  ui.WaitReturn();

  const MenuData m = SelectActionMenu();
  bool printAgain = true;  // what the printer's state decides when the menu does not come
  bool ask = afterSend || !PrinterReady(sv.printer);
  while (ask) {
    printAgain = ChosePrintAgain(RunMenu(ui, kItemPrintAgain, m, s.radioType, s.workingList));
    ask = printAgain && !PrinterReady(sv.printer);
  }
  const bool ready = PrinterReady(sv.printer);
  if (ready && (!afterSend || printAgain)) {
    ui.WaitReturnPrompt();
    ui.ShowAt("The printer Ok now.", kLineStart, kPrinterNoticeRow, false);
    ui.ShowAt("Printing will occur next.", kLineStart, kPrinterNoticeRow + 1, false);
    ui.WaitReturn();
  }
  return afterSend ? ready && printAgain : ready;
}

}  // namespace

void CheckPrinter(WorkState& s, Services& sv, bool& abandoned) {
  if (PrinterReady(sv.printer)) {
    abandoned = false;
    return;
  }
  abandoned = !AskToRectify(s, sv, false);
}

SheetSource SheetSourceOf(const ProgramState& s) {
  return SheetSource{s.work.radioType, s.work.workingList, s.work.configuration, s.eprom.epromId,
                     s.eprom.epromVersion};
}

void ReadTextField(Ui& ui, std::string& text, int largest, bool& escaped) {
  text.clear();
  escaped = false;
  const size_t limit = static_cast<size_t>(largest);
  ui.GotoStyled(kFieldColumn, kFieldRow, false);
  for (;;) {
    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    if (code == scan::Esc) {
      escaped = true;
      return;
    }
    if (code == scan::Return) return;
    if (code == scan::Backspace) {
      if (!text.empty()) {
        text.pop_back();
        const int col = kFieldColumn + static_cast<int>(text.size());
        ui.ShowAt(" ", col, kFieldRow, false);
        ui.GotoXY(col, kFieldRow);
      }
      continue;
    }
    if (code > 0xFF || !CanBeTypedInNumber(static_cast<char>(code)) || limit == 0) continue;
    const char typed = static_cast<char>(code);
    if (text.size() == limit) text.pop_back();
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
    const int col = kFieldColumn + static_cast<int>(text.size()) - 1;
    ui.ShowAt(std::string(1, typed), col, kFieldRow, false);
    // Behind the character, or on it once the field is full.
    ui.GotoXY(text.size() == limit ? col : col + 1, kFieldRow);
  }
}

SendOutcome SendReport(Services& sv) {
  SendOutcome outcome;
  std::vector<uint8_t> bytes;
  outcome.ioCode = sv.drives.ReadAll(kReportFileName, bytes);
  if (outcome.ioCode != 0) return outcome;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const SheetSent sent = SendSheet(sv.printer, text);
  outcome.printerFailed = sent.printerFailed;
  outcome.linesSent = sent.linesSent;
  return outcome;
}

void PrintChannels(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ConfigurationRecords& c = s.work.configuration;
  bool abandoned = false;
  CheckPrinter(s.work, sv, abandoned);
  if (abandoned) return;

  std::string text;
  bool escaped = false;
  ShowEntryScreen(ui, "Enter Order No.:  ");
  ReadTextField(ui, text, static_cast<int>(kOrderNumberLength), escaped);
  if (!text.empty()) c.generalChanged = true;
  if (escaped) return;
  c.orderNumber = Fit(text, kOrderNumberLength);

  ShowEntryScreen(ui, "Enter Serial No.: ");
  ReadTextField(ui, text, static_cast<int>(kSerialNumberLength), escaped);
  if (!text.empty()) c.generalChanged = true;
  ui.ClearPromptLine();
  if (escaped) return;
  c.serialNumber = Fit(text, kSerialNumberLength);

  const std::string report = WriteReport(SheetSourceOf(s));
  const int created =
      sv.drives.WriteAll(kReportFileName, std::vector<uint8_t>(report.begin(), report.end()));
  if (created != 0) {
    sv.drives.Erase(kReportDosName);  // a part written before the failure goes too
    ShowFileError(ui, kReportDosName, created);
    ui.ClearTitleLine();
    return;
  }

  // A sheet that did not reach the printer whole is a printer that was not ready: SELECT
  // ACTION again, and PRINT AGAIN sends the whole sheet once more.
  for (;;) {
    ShowPrintingInProgress(ui);
    const SendOutcome sent = SendReport(sv);
    if (sent.ioCode != 0) {
      ShowFileError(ui, kReportDosName, sent.ioCode);
      break;
    }
    if (!sent.printerFailed) break;
    ui.ClearWorkArea();
    if (!AskToRectify(s.work, sv, true)) break;
  }
  sv.drives.Erase(kReportDosName);
  ui.ClearTitleLine();
  ui.ErrorBeep();
}

}  // namespace tavir
