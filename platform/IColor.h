// RGB colours.
#pragma once

// Holds three one-byte channels given at construction and packs them into a single number, which
// equality relies on.
class IColor {
 public:
  IColor(unsigned char red, unsigned char green, unsigned char blue) : r_(red), g_(green), b_(blue) {}
  unsigned char redMix() const { return r_; }
  unsigned char greenMix() const { return g_; }
  unsigned char blueMix() const { return b_; }
  // 0x00RRGGBB.
  unsigned long asRGBLong() const { return (static_cast<unsigned long>(r_) << 16) | (g_ << 8) | b_; }
  // Each channel fills its own byte of the packed value, so equal numbers mean three equal
  // channels.
  friend bool operator==(const IColor& a, const IColor& b) { return a.asRGBLong() == b.asRGBLong(); }

 private:
  unsigned char r_, g_, b_;
};
