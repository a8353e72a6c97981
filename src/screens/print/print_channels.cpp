#include "screens/print/print_channels.h"

#include <cctype>

#include "platform/printer.h"
#include "screen/menu.h"
#include "screens/files/file_notices.h"
#include "screens/print/report.h"

namespace tavir {

namespace {

constexpr int kFieldColumn = 19, kFieldRow = 4;
constexpr char kReportDosName[] = "ISOPRINT.PRN";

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
  ui.ShowAt(label, 1, kFieldRow, false);
}

void ShowPrinterStopped(Ui& ui) {
  ui.ErrorBeep();
  ui.ShowAt(" The printer stopped before the record sheet was complete. ", 8, 7, true);
  ui.ShowAt(" Check the printer and print again, hit a key to continue.. ", 8, 8, true);
  ui.WaitKey();
}

}  // namespace

void CheckPrinter(WorkState& s, Services& sv, bool& abandoned) {
  Ui& ui = sv.ui;
  if (PrinterReady(sv.printer)) {
    abandoned = false;
    return;
  }
  ui.WaitReturnPrompt();
  ui.ShowAt("The printer is either disconnected or", 1, 4, false);
  ui.ShowAt("offline or out of paper.", 1, 5, false);
  ui.ShowAt("Rectify the situation if possible.", 1, 6, false);
  ui.WaitReturn();

  const MenuData m = SelectActionMenu();
  int16_t choice = 1;
  while (!PrinterReady(sv.printer) && choice == 1) {
    choice = 1;
    MenuWithHelp(ui, choice, m, s.radioType, s.workingList);
  }
  if (PrinterReady(sv.printer)) {
    ui.WaitReturnPrompt();
    ui.ShowAt("The printer Ok now.", 1, 4, false);
    ui.ShowAt("Printing will occur next.", 1, 5, false);
    ui.WaitReturn();
  }
  abandoned = !PrinterReady(sv.printer);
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
  for (const std::string& line : ReportLines(text)) {
    if (!sv.printer.Write(line + "\r\n")) {
      outcome.printerFailed = true;
      break;
    }
    ++outcome.linesSent;
  }
  sv.printer.EndOfJob();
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
  ReadTextField(ui, text, 20, escaped);
  if (!text.empty()) c.generalChanged = true;
  if (escaped) return;
  c.orderNumber = Fit(text, 20);

  ShowEntryScreen(ui, "Enter Serial No.: ");
  ReadTextField(ui, text, 10, escaped);
  if (!text.empty()) c.generalChanged = true;
  ui.ClearPromptLine();
  if (escaped) return;
  c.serialNumber = Fit(text, 10);

  const std::string report = WriteReport(s);
  const int created =
      sv.drives.WriteAll(kReportFileName, std::vector<uint8_t>(report.begin(), report.end()));
  if (created != 0) {
    sv.drives.Erase(kReportDosName);  // a part written before the failure goes too
    ShowFileError(ui, kReportDosName, created);
    ui.ClearTitleLine();
    return;
  }

  ui.ClearWorkArea();
  ui.ShowAt(" Printing in progress. ", 8, 5, true);
  const SendOutcome sent = SendReport(sv);
  sv.drives.Erase(kReportDosName);
  if (sent.ioCode != 0)
    ShowFileError(ui, kReportDosName, sent.ioCode);
  else if (sent.printerFailed)
    ShowPrinterStopped(ui);
  ui.ClearTitleLine();
  ui.ErrorBeep();
}

}  // namespace tavir
