// The EPROM data file: raw EPROM bytes in records of 128 bytes, received from and sent to
// the MA1000. 256 records are one 32 KiB image; a file of more than 256 records is a whole
// 64 KiB device whose upper half holds the image.
//
// Every file step is checked with ShowFileError. A step that fails ends the operation at
// once: an image is only ever taken whole from the file, and the file is only ever replaced
// whole, so a failure never leaves a mix of old and new contents behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

inline constexpr int kRecordSize = 128;
inline constexpr int kImageRecords = 256;
// Working files of the 64 KiB rewrite, and the image sent for a window-only programming.
inline constexpr const char* kNewImageFile = "tmpedata.$$$";
inline constexpr const char* kFinalFile = "final.$$$";
inline constexpr const char* kWindowImageFile = "tempy";
// What a read receives, beside the data file, until the transfer has completed.
inline constexpr const char* kReceivedFile = "readdata.$$$";

// Loads the 32 KiB image from the data file (from its upper half when it holds more than
// 256 records). True only when a whole image was read; otherwise the image is left exactly
// as it was and the file error has been shown.
bool LoadImageFromDataFile(ProgramState& s, Services& sv);

// Writes the image into the data file: a file of at most 256 records (or one that has
// vanished) becomes the image; a larger one keeps its first 32 KiB and gets the image behind
// them, through "final.$$$" (beside the data file). Either way the new file replaces the
// data file only once it is complete. False when a step failed (its notice shown); the
// data file is then the old one, byte for byte.
bool WriteDataFile(ProgramState& s, Services& sv);

// A read receives into ReceivedDataFileName (kReceivedFile in the data file's directory).
// Only a transfer that completed whole is taken: TakeReceivedDataFile puts it in the data
// file's place in one rename (false after its file notice, the received file removed);
// after a failed transfer DiscardReceivedDataFile removes it and the old data file stays.
std::string ReceivedDataFileName(const std::string& dataFileName);
bool TakeReceivedDataFile(ProgramState& s, Services& sv);
void DiscardReceivedDataFile(ProgramState& s, Services& sv);
// The bytes of the received file, to hold one read against another. False after its file
// notice.
bool ReadReceivedDataFile(ProgramState& s, Services& sv, std::vector<uint8_t>& bytes);

// Writes the 32 KiB image to a file of its own (created anew). False after a file notice.
bool WriteImageFile(ProgramState& s, Services& sv, const std::string& fileName);

}  // namespace tavir
