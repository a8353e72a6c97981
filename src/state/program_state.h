// The program state: one instance, owned by main and passed by reference to every
// operation. Field names follow the operator-facing design of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "eprom/block_descriptor.h"
#include "eprom/programming_plan.h"
#include "link/serial_settings.h"

namespace tavir {

// The state of one run of the program, grouped by who owns each part: the command line and
// start-up, the image and what the last verification and decode found in it, the link, the
// flow of the main loop, and the operator's work. A function is handed the part it needs.

// Given on the command line and at start-up; the serial settings change only under
// SELECT TCVR TYPE's Change SETUP.
struct StartupState {
  std::string channelDrive;       // parameter 1, e.g. "c:"; empty without parameters
  std::string globalConfigDrive;  // parameter 3; its first letter names the drive
  std::string dataFileParameter;  // parameter 2 as given (at most 14 characters kept)
  int parameterCount = 0;
  bool driveInvalid = false;
  std::string epromDataFileName = "eprom.dat";
  SerialSettings serial;
};

// The EPROM image, owned by READ EPROM and the preamble, and what the last verification
// and decode saw in it.
struct EpromState {
  EpromImage image;
  bool imageLoaded = false;
  bool epromVerified = false;
  // What the last decode found in the EPROM, so that PROGRAM EPROM writes only channels
  // that are new or changed.
  ChannelList epromList;
  BlockDescriptors descriptors{};
  uint16_t writePos = 0;
  uint16_t lastHeaderPos = 0;
  // Where the last verification's signature search found the chain of this image; the
  // decode starts there instead of searching again. Empty when the image changed since
  // (read, reset, new model) or the search found none.
  std::optional<int> chainStart;
  uint16_t imageChecksum = 0;
  bool epromFull = false;
  bool olderFormatDecoded = false;
  // The image in memory has been decoded since it was read, so the preamble need not decode
  // it again (a decode resets the nodes of the EPROM's channels and would lose edits).
  bool imageDecoded = false;
  std::string epromId;
  std::string epromVersion = "      ";
  // The last programming run got as far as the program command (PB): the part in the socket
  // may have changed, so the next operation that needs it reads it again.
  bool partReached = false;
  // The last programming run that reached the program command and did not end in success:
  // the image read before it and the image sent. Kept through a failed read (whatever part
  // is read next, PartHoldsRun tells by its bytes whether it took the run); dropped by a
  // copy, a full decode and the reset.
  std::optional<RunSent> runSent;
  // The image is the part as read again, with the operator's work kept, after such a run:
  // PROGRAM EPROM writes nothing the part holds already when the part took that run, and
  // the whole run when it did not. False after a full decode.
  bool partReadAfterRun = false;
  // COPY EPROM ran since the part was read: other parts have been through the socket and
  // the programmer was set for copies. PROGRAM EPROM reads the part again first; the
  // functions that work on what is in memory do not.
  bool copiedSinceRead = false;
};

// The programmer link: the outcome of the last conversation and whether the MA1000 knows
// the type of the part in its socket.
struct LinkState {
  bool linkOk = false;
  bool epromTypeSet = false;
};

// The flow of the main loop from one menu function to the next.
struct FlowState {
  int16_t menuChoice = 1;
  bool skipBanner = false;
  bool skipTypeQuestion = false;
  bool operationFailed = false;
  // The file dialog the main loop opens next: CHANNEL ENTRY leaves SAVE FILE TO here, and
  // the main loop's FILE functions read it right after (shell.cpp, FileDialog's callers).
  // 0 SELECT FILE, 1 SAVE FILE TO, 2 CHOOSE FILE.
  int fileDialogMode = 0;
  char overrunGuard = '*';
};

// The operator's work: the model, the channels being worked on and the configuration.
struct WorkState {
  RadioType radioType = Radio7340;
  RadioLimits limits;
  ChannelList workingList;
  ConfigurationRecords configuration;
  std::string currentFileName = " ";
};

struct ProgramState {
  StartupState startup;
  EpromState eprom;
  LinkState link;
  FlowState flow;
  WorkState work;
};

enum FileDialogMode { DialogSelectFile = 0, DialogSaveFile = 1, DialogChooseFile = 2 };

}  // namespace tavir
