// The speaker: a tone of a frequency for a duration.
#pragma once

namespace tavir {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void Tone(int hertz, int milliseconds) = 0;
  // A plain bell, for BEL written to the console.
  virtual void Bell() { Tone(800, 100); }
};

}  // namespace tavir
