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
#include "state/part_in_socket.h"

namespace tavir {

// The state of one run of the program, grouped by who owns each part: the command line and
// start-up, the image and what the last verification and decode found in it, what is known of
// the part in the socket, the link, the flow of the main loop, and the operator's work. A function
// is handed the part it needs.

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
  std::string epromId;
  std::string epromVersion = "      ";
};

// The programmer link: the outcome of the last conversation.
struct LinkState {
  bool linkOk = false;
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
  PartInSocket socket;  // what is known of the part in the socket (part_in_socket.h)
  LinkState link;
  FlowState flow;
  WorkState work;
};

enum FileDialogMode { DialogSelectFile = 0, DialogSaveFile = 1, DialogChooseFile = 2 };

}  // namespace tavir
