// What is known of the part in the socket after each event, and which menu function reads
// the part first then.
#include "state/part_in_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavir {
namespace {

enum class Event {
  Reset,
  ReadOk,
  ReadFailed,
  VerifiedOk,
  VerifyFailed,
  Decoded,
  PartDecoded,
  RunStarts,
  CommandSent,
  RunFailed,
  FoundFull,
  TypeSelected,
  TypeNotSelected,
  LinkLost,
  Copied,
};

void Apply(PartInSocket& p, Event e) {
  switch (e) {
    case Event::Reset:
      p.Reset();
      break;
    case Event::ReadOk:
      p.Read(true);
      break;
    case Event::ReadFailed:
      p.Read(false);
      break;
    case Event::VerifiedOk:
      p.Verified(true);
      break;
    case Event::VerifyFailed:
      p.Verified(false);
      break;
    case Event::Decoded:
      p.Decoded();
      break;
    case Event::PartDecoded:
      p.PartDecoded();
      break;
    case Event::RunStarts:
      p.RunStarts();
      break;
    case Event::CommandSent:
      p.ProgramCommandSent();
      break;
    case Event::RunFailed:
      p.RunFailed(EpromImage(kImageSize, 0xFF), EpromImage(kImageSize, 0xFE));
      break;
    case Event::FoundFull:
      p.FoundFull();
      break;
    case Event::TypeSelected:
      p.TypeSelected(true);
      break;
    case Event::TypeNotSelected:
      p.TypeSelected(false);
      break;
    case Event::LinkLost:
      p.LinkLost();
      break;
    case Event::Copied:
      p.Copied();
      break;
  }
}

using E = Event;
// READ EPROM that went through: the part read, verified and decoded, its type set.
const std::vector<Event> kKnown = {E::TypeSelected, E::ReadOk, E::VerifiedOk, E::Decoded};
// PROGRAM EPROM whose reply was lost after the program command.
const std::vector<Event> kLostRun = {E::RunStarts, E::CommandSent, E::RunFailed};

std::vector<Event> Known(std::vector<Event> then) {
  std::vector<Event> all = kKnown;
  all.insert(all.end(), then.begin(), then.end());
  return all;
}
std::vector<Event> LostRun(std::vector<Event> then) {
  std::vector<Event> all = Known(kLostRun);
  all.insert(all.end(), then.begin(), then.end());
  return all;
}

struct Case {
  const char* what;
  std::vector<Event> events;  // from a fresh start
  // One letter per menu function in menu order (SELECT FILE, VERIFY EPROM, READ EPROM,
  // PROGRAM EPROM, CONFIGURATION, COPY EPROM, CHANNEL ENTRY, NEW FILE/RADIO, PRINT
  // CHANNELS, EXIT PROGRAM): R reads the part first, . does not.
  const char* reads;
  bool partReadAfterRun;
  bool epromTypeSet;
};

//                        SF VE RE PR CF CO CE NF PC EX
constexpr const char* kAll = "RRRRR.R.R.";      // nothing in memory stands for the part
constexpr const char* kReading = ".RR.......";  // only the functions that are a read
constexpr const char* kProgramToo = ".RRR......";

const std::vector<Case> kCases = {
    {"the start", {}, kAll, false, false},
    {"a reset after a read", Known({E::Reset}), kAll, false, false},
    {"a read, not verified yet", {E::ReadOk}, kReading, false, false},
    {"a read, verified and decoded", kKnown, kReading, false, true},
    {"a verified image", {E::VerifiedOk}, kReading, false, false},
    {"a read whose verification failed", {E::ReadOk, E::VerifyFailed}, kReading, false, false},
    {"a failed read after a read", Known({E::ReadFailed}), kAll, false, true},
    {"a failed read, verified before", {E::VerifiedOk, E::ReadFailed}, kAll, false, false},
    {"the part's description taken", Known({E::PartDecoded}), kReading, false, true},
    {"a run starting", Known({E::RunStarts}), kReading, false, true},
    {"the program command sent", Known({E::RunStarts, E::CommandSent}), kReading, false, true},
    {"a run failed before the program command", Known({E::RunStarts, E::RunFailed}), kReading,
     false, true},
    {"a run failed after the program command", Known(kLostRun), kAll, false, true},
    {"that part read again", LostRun({E::ReadOk}), kReading, false, true},
    {"that part read again, its description taken",
     LostRun({E::ReadOk, E::VerifiedOk, E::PartDecoded}), kReading, true, true},
    {"that part read again and decoded whole", LostRun({E::ReadOk, E::VerifiedOk, E::Decoded}),
     kReading, false, true},
    // The run is kept through a failed read: the part's bytes tell whether it took the run.
    {"that part's read failed, then it was read",
     LostRun({E::ReadFailed, E::ReadOk, E::PartDecoded}), kReading, true, true},
    {"a run failed before the program command, then the part read",
     Known({E::RunStarts, E::RunFailed, E::ReadOk, E::PartDecoded}), kReading, false, true},
    {"a copy, then that part read again", LostRun({E::Copied, E::ReadOk, E::PartDecoded}), kReading,
     false, false},
    {"a full image", Known({E::FoundFull}), kReading, false, true},
    {"a full image whose verification fails", Known({E::FoundFull, E::VerifyFailed}), kAll, false,
     true},
    {"the type selection failed", Known({E::TypeNotSelected}), kReading, false, false},
    {"the link lost after the program command", Known({E::RunStarts, E::CommandSent, E::LinkLost}),
     kReading, false, false},
    {"the link lost in a run", Known({E::RunStarts, E::LinkLost, E::RunFailed}), kReading, false,
     false},
    {"a copy", Known({E::Copied}), kProgramToo, false, false},
    {"a copy, its type chosen again", Known({E::Copied, E::TypeSelected}), kProgramToo, false,
     true},
    {"a copy, the image verified again", Known({E::Copied, E::VerifiedOk}), kProgramToo, false,
     false},
    {"a copy, then a read", Known({E::Copied, E::ReadOk}), kReading, false, false},
    {"a copy, then a failed read", Known({E::Copied, E::ReadFailed}), kAll, false, false},
    {"a copy, then a reset", Known({E::Copied, E::Reset}), kAll, false, false},
    {"a copy at the start", {E::Copied}, kAll, false, false},
};

TEST(PartInSocket, WhichFunctionReadsThePartFirstAfterEachEvent) {
  static_assert(ItemExitProgram == 10, "one letter per menu function");
  for (const Case& c : kCases) {
    PartInSocket p;
    for (Event e : c.events) Apply(p, e);
    std::string reads;
    for (int item = ItemSelectFile; item <= ItemExitProgram; ++item)
      reads += p.MustReadFirst(static_cast<MainMenuItem>(item)) ? 'R' : '.';
    EXPECT_EQ(reads, c.reads) << c.what;
    EXPECT_EQ(p.partReadAfterRun(), c.partReadAfterRun) << c.what;
    EXPECT_EQ(p.epromTypeSet(), c.epromTypeSet) << c.what;
  }
}

// Every event is met in the table, and each comes last in some case.
TEST(PartInSocket, TheTableEndsOnEveryEvent) {
  std::vector<bool> last(static_cast<size_t>(Event::Copied) + 1, false);
  for (const Case& c : kCases)
    if (!c.events.empty()) last[static_cast<size_t>(c.events.back())] = true;
  for (size_t e = 0; e < last.size(); ++e) EXPECT_TRUE(last[e]) << "event " << e;
}

}  // namespace
}  // namespace tavir
