#include "link/error_text.h"

namespace tavir {
namespace {

constexpr size_t kNoiseBeforeText = 8;  // bytes before an error text that are kept with it

}  // namespace

std::string ErrorTextOf(const std::string& reply) {
  const size_t open = reply.find(static_cast<char>(kErrorTextMark));
  if (open == std::string::npos) return {};
  const size_t close = reply.find(static_cast<char>(kErrorTextMark), open + 1);
  const std::string inner = close == std::string::npos ? reply.substr(open + 1)
                                                       : reply.substr(open + 1, close - open - 1);
  std::string text;
  for (const char ch : inner)
    if (ch >= 32 && ch < 127) text += ch;
  return text;
}

bool ErrorTextReader::Take(uint8_t byte) {
  if (!inside_ && IsErrorTextMark(byte)) {
    inside_ = true;
    began_ = true;
    byte = '~';
  } else if (inside_ && IsErrorTextMark(byte)) {
    inside_ = false;
  }
  if (collected_.size() < kReplyLimit) collected_.push_back(static_cast<char>(byte));
  return inside_;
}

std::string CopyMessageText(const std::string& collected) {
  std::string text = collected;
  if (!text.empty() && text.front() == '~') text.erase(0, 1);
  if (!text.empty() && IsErrorTextMark(static_cast<uint8_t>(text.back()))) text.pop_back();
  return text;
}

PeerByteWatch::Verdict ErrorTextWatch::Take(uint8_t byte) {
  if (inside_) {
    if (text_.size() < kReplyLimit) text_.push_back(static_cast<char>(byte));
    promptSeen_ = promptSeen_ || byte == '+';
    ++chars_;
    if (!IsErrorTextMark(byte)) return Verdict::Message;
    inside_ = false;
    return Verdict::End;
  }
  // The newest bytes are kept, and noise before a text never crowds it out.
  if (text_.size() >= kReplyLimit) text_.erase(0, 1);
  text_.push_back(static_cast<char>(byte));
  if (!IsErrorTextMark(byte)) return Verdict::Noise;
  // Room for the text: at most a few bytes of what came before it stay.
  if (text_.size() > kNoiseBeforeText + 1) text_.erase(0, text_.size() - (kNoiseBeforeText + 1));
  inside_ = true;
  chars_ = 0;
  promptSeen_ = false;
  return Verdict::Message;
}

PeerByteWatch::Verdict ErrorTextWatch::Quiet() {
  inside_ = false;
  return chars_ >= 2 && promptSeen_ ? Verdict::End : Verdict::Noise;
}

}  // namespace tavir
