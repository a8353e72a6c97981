// The harness's port of the serial settings, opened as the programmer opens it, and a
// conversation on it without a screen: the tests of the link talk to the in-process MA1000
// through these.
#pragma once

#include "link/line_conversation.h"
#include "link/ma1000.h"
#include "support/harness.h"

namespace tavir::link_test {

inline OpenedPort OpenPeerPort(test::Harness& h) {
  return OpenProgrammerPort(h.serial, h.state.startup.serial.comPort,
                            h.state.startup.serial.baudRate);
}

inline LineSession SessionOn(test::Harness& h, const OpenedPort& opened) {
  return LineSession{opened.port.get(), h.clock, nullptr, nullptr};
}

// The MA1000's vocabulary on the opened port.
struct PeerDevice {
  explicit PeerDevice(test::Harness& h) : opened(OpenPeerPort(h)), device(SessionOn(h, opened)) {}
  OpenedPort opened;
  Ma1000 device;
};

}  // namespace tavir::link_test
