// Where the four cells of a channel row stand in the CHANNEL ENTRY window: the column of a
// field's first character (window coordinates). The cells' widths and texts are the field
// rules of channels/channel_fields.h.
#pragma once

#include "channels/channel_fields.h"

namespace tavir {

constexpr int CellColumn(EntryField field) {
  switch (field) {
    case ChanField:
      return 2;
    case TxRxField:
      return 8;
    case RxField:
      return 17;
    case OptionsField:
      return 26;
  }
  return 2;
}

}  // namespace tavir
