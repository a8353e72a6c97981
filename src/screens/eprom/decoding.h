// The screens of decoding an EPROM image: the please-wait notice of READ EPROM, the lines a
// decode writes at the cursor as it meets a fault, and the notice of an image that could not
// be decoded at all.
#pragma once

#include "eprom/image_decoder.h"
#include "screen/ui.h"

namespace tavir {

// " Reading and Decoding EPROM data. " over a cleared window.
void ShowDecodingPleaseWait(Ui& ui);

// One notice of the decode, written at the cursor.
void ShowDecodeNotice(Ui& ui, const DecodeNotice& notice);

// "File Corrupted !": the older layout could not be decoded. Returns at a key.
void ShowFileCorrupted(Ui& ui);

}  // namespace tavir
