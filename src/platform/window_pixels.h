// Pixels of a part of a window that the program shows itself, beside the
// toolkit: a picture kept where the display can copy from it, and copies of
// its parts onto the window. A surface whose text rolls a pixel at a time
// draws the text once into the picture and then only has the parts that
// changed copied at each step.
#pragma once

#include <cstdint>
#include <vector>

namespace varlo::platform {

struct PixelRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

class WindowPixels {
 public:
  virtual ~WindowPixels() = default;
  // Gives the picture width by height pixels, their values unset; false when
  // there is no room for it (there is then no picture).
  virtual bool SizePicture(int width, int height) = 0;
  virtual int PictureWidth() const = 0;
  virtual int PictureHeight() const = 0;
  // Sets a rectangle of the picture from rows of 0x00RRGGBB words,
  // strideBytes apart.
  virtual void PutPicture(const PixelRect& to, const std::uint32_t* pixels, int strideBytes) = 0;
  // Copies a rectangle of the picture onto the window at x, y.
  virtual void ShowPicture(const PixelRect& from, int x, int y) = 0;
  // Copies parts of the picture onto the window: each of to (window
  // coordinates, overlaps allowed) from fromX, fromY away in the picture.
  virtual void ShowPictureParts(const std::vector<PixelRect>& to, int fromX, int fromY) {
    for (const PixelRect& r : to)
      ShowPicture({r.X + fromX, r.Y + fromY, r.Width, r.Height}, r.X, r.Y);
  }
  // Copies parts of the window onto itself: each of to from fromX, fromY
  // away, all read before any is written. Only where the window lies wholly
  // in view does it carry what the window shows. False where the window's
  // pixels cannot be copied; nothing is then copied.
  virtual bool ShowWindowParts(const std::vector<PixelRect>& to, int fromX, int fromY) {
    (void)to;
    (void)fromX;
    (void)fromY;
    return false;
  }
  // Sends what was shown since the last flush.
  virtual void Flush() = 0;
};

}  // namespace varlo::platform
