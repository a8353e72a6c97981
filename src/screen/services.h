// The services every screen and flow is handed: the screen utilities (drawn on the
// platform's console, keyboard and sound) and the platform's clock, drives, serial kit and
// printer. main wires the real ones; tests wire fakes. The image archive is
// optional: without one, no image is kept.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/serial_kit.h"
#include "platform/sound.h"
#include "screen/ui.h"

namespace tavir {

class ImageArchive;

struct Services {
  Ui& ui;
  Clock& clock;
  Drives& drives;
  SerialKit& serial;
  Printer& printer;
  ImageArchive* archive = nullptr;
};

}  // namespace tavir
