/*
 * Builds the command rows for each part and hands out the table that fits a part or a radio model.
 */
#include "link/eprom_types.h"

namespace tavir {

namespace {

EpromTypeRow ReadTypeRow() {
  return {{"DS"}, reply_timeout::kDeviceSignature, {}, 0};
}

// "27512" with "QP" gives I1, 27512, then IA, QP; without an algorithm, second stays empty with
// time-out 0.
EpromTypeRow DeviceRow(std::string device, std::string algorithm = {}) {
  EpromTypeRow row{{"I1", std::move(device)}, reply_timeout::kDeviceType, {}, 0};
  if (!algorithm.empty()) {
    row.second = {"IA", std::move(algorithm)};
    row.secondTimeout = reply_timeout::kDeviceType;
  }
  return row;
}

}  // namespace

const std::vector<EpromTypeRow>& EpromTypeRows(EpromPart part) {
  // Static, so the returned reference stays valid after the call; the first call builds both
  // tables.
  static const std::vector<EpromTypeRow> k27C512 = {
      ReadTypeRow(),          DeviceRow("27512", "QP"), DeviceRow("27512", "NS"),
      DeviceRow("MBM27C512"), DeviceRow("AM27C512"),    DeviceRow("UPD27C512"),
  };
  static const std::vector<EpromTypeRow> k27C256 = {
      ReadTypeRow(),         DeviceRow("27256", "QP"), DeviceRow("NMC27C256"),
      DeviceRow("HN27C256"), DeviceRow("UPD27C256"),
  };
  return part == EpromPart::Eprom27C512 ? k27C512 : k27C256;
}

const std::vector<EpromTypeRow>& EpromTypeRows(RadioType type) {
  return EpromTypeRows(Model(type).part);
}

}  // namespace tavir
