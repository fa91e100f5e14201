// An X window and a picture kept for it in the X server. A surface whose
// text rolls a pixel at a time draws the text once into the picture and then,
// at each step, has the X server copy the part that changed onto the window:
// one request and one copy per step, where drawing through the toolkit's
// buffer paints the program's copy and copies it twice in the X server.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/window_pixels.h"

struct xcb_connection_t;

namespace varlo::platform {

class X11WindowPixels : public WindowPixels {
 public:
  // Null unless the window's pixels are 32-bit words of 8-bit red, green and
  // blue in the X server's order, the common 24-bit visual: all that
  // PutPicture writes.
  static std::unique_ptr<X11WindowPixels> Open(xcb_connection_t* connection, std::uint32_t window);
  ~X11WindowPixels() override;
  X11WindowPixels(const X11WindowPixels&) = delete;
  X11WindowPixels& operator=(const X11WindowPixels&) = delete;

  // The picture lives in the X server, which copies from it.
  bool SizePicture(int width, int height) override;
  int PictureWidth() const override { return pictureWidth_; }
  int PictureHeight() const override { return pictureHeight_; }
  void PutPicture(const PixelRect& to, const std::uint32_t* pixels, int strideBytes) override;
  void ShowPicture(const PixelRect& from, int x, int y) override;
  // One copy through a clip of the parts: a request for each would cost the
  // X server more than the pixels it copies.
  void ShowPictureParts(const std::vector<PixelRect>& to, int fromX, int fromY) override;
  // Text that moves a pixel: the X server reads and writes the same rows of
  // the window, where copying from the picture reads rows of another place.
  bool ShowWindowParts(const std::vector<PixelRect>& to, int fromX, int fromY) override;
  void Flush() override;

 private:
  X11WindowPixels(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc,
                  std::uint32_t clippedGc, std::uint32_t maxRequestBytes);
  void freePicture();
  // One copy from drawable through a clip of the parts.
  void copyParts(std::uint32_t drawable, const std::vector<PixelRect>& to, int fromX, int fromY);

  xcb_connection_t* connection_;
  std::uint32_t window_;
  std::uint32_t gc_;
  // Copies onto the window through a clip of rectangles.
  std::uint32_t clippedGc_;
  std::uint32_t maxRequestBytes_;
  std::uint32_t picture_ = 0;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
};

}  // namespace varlo::platform
