/*
 * Supplies the fixed command tables behind the EPROM type menu, one for 64 KiB parts and one for
 * 32 KiB parts. Two small builders give the rows a common shape, so the tables state only what
 * differs between devices. The model's size class alone decides which table a caller gets.
 */
#include "link/eprom_types.h"

namespace tavir {

namespace {

const std::vector<std::string> kReadTypeHelp = {
    "Attempts to read the device signature, this will not work",
    "with the EPROMS listed here specifically !"};

EpromTypeRow ReadTypeRow() {
  return {" [ READ TYPE     ]", kReadTypeHelp, {"DS"}, reply_timeout::kDeviceSignature, {}, 0};
}

EpromTypeRow DeviceRow(std::string label, std::vector<std::string> help, std::string device,
                       std::string algorithm = {}) {
  EpromTypeRow row{std::move(label),
                   std::move(help),
                   {"I1", std::move(device)},
                   reply_timeout::kDeviceType,
                   {},
                   0};
  // Without an algorithm the second step stays empty with a time-out of 0. The 64 KiB generic row
  // sends "I1" and "27512" and allows 6 seconds, then "IA" and "QP" with another 6.
  if (!algorithm.empty()) {
    row.second = {"IA", std::move(algorithm)};
    row.secondTimeout = reply_timeout::kDeviceType;
  }
  return row;
}

}  // namespace

const std::vector<EpromTypeRow>& EpromTypeRows(RadioType type) {
  // Both tables are built on the first call and last until the program ends, so the returned
  // reference stays valid.
  static const std::vector<EpromTypeRow> k64 = {
      ReadTypeRow(),
      DeviceRow(" [ GENERIC 12.5v ]", {"Standard 27C512 12.5 volt programming Voltage."}, "27512",
                "QP"),
      DeviceRow(" [ NAT NMC27C512 ]", {"National", "Intelligent programming algorithm -"}, "27512",
                "NS"),
      DeviceRow(" [ FU MBM27C512  ]", {"FUJITSU", "Programming algorithm - ."}, "MBM27C512"),
      DeviceRow(" [ AMD AM27C512  ]", {"AMD", "Programming algorithm - ."}, "AM27C512"),
      DeviceRow(" [ NEC UPD27C512 ]", {"NEC", "Programming algorithm - ."}, "UPD27C512"),
  };
  static const std::vector<EpromTypeRow> k32 = {
      ReadTypeRow(),
      DeviceRow(" [ GENERIC 12.5v ]", {"Standard 27C256 12.5 volt programming Voltage."}, "27256",
                "QP"),
      DeviceRow(" [ NS NMC27C256  ]",
                {"National Semiconductor EPROM type NMC27C256Q 12.5volt",
                 "Programming algorithm - National Intelligent."},
                "NMC27C256"),
      DeviceRow(" [ HI HN27C256   ]",
                {"Hitachi EPROM type HN27C256 12.5 volt", "Programming algorithm - ."}, "HN27C256"),
      DeviceRow(" [ NEC UPD27C256 ]",
                {"NEC EPROM type uPD27C256 21 volt", "Programming algorithm - ."}, "UPD27C256"),
  };
  return Is64KiBClass(type) ? k64 : k32;
}

}  // namespace tavir
