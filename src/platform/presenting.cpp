#include "platform/presenting.h"

namespace tavir {
namespace {

class PresentingPort : public SerialPort {
 public:
  PresentingPort(std::unique_ptr<SerialPort> inner, std::function<void()>& present)
      : inner_(std::move(inner)), present_(present) {}
  int GetOptions(LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_->SetOptions(o); }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override { return inner_->Write(data, length); }
  bool ReadByte(uint8_t& byte) override { return inner_->ReadByte(byte); }
  bool WaitReadable(int milliseconds) override {
    present_();
    return inner_->WaitReadable(milliseconds);
  }
  int Descriptor() const override { return inner_->Descriptor(); }
  bool HungUp() const override { return inner_->HungUp(); }

 private:
  std::unique_ptr<SerialPort> inner_;
  // Refers to the kit's own callback instead of copying it, so the kit must outlive the ports it
  // opened.
  std::function<void()>& present_;
};

}  // namespace

std::unique_ptr<SerialPort> PresentingSerialKit::Open(int comPort, int inQueue, int outQueue,
                                                      int& error) {
  auto port = inner_.Open(comPort, inQueue, outQueue, error);
  if (!port) return nullptr;
  return std::make_unique<PresentingPort>(std::move(port), present_);
}

}  // namespace tavir
