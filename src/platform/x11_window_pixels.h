// An X window and a picture kept for it in the X server. A surface whose
// text rolls a pixel at a time draws the text once into the picture and then,
// at each step, has the X server copy the part that changed onto the window:
// one request and one copy per step, where drawing through the toolkit's
// buffer paints the program's copy and copies it twice in the X server.
#pragma once

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace varlo::platform {

struct PixelRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

class X11WindowPixels {
 public:
  // Null unless the window's pixels are 32-bit words of 8-bit red, green and
  // blue in the X server's order, the common 24-bit visual: all that
  // PutPicture writes.
  static std::unique_ptr<X11WindowPixels> Open(xcb_connection_t* connection, std::uint32_t window);
  ~X11WindowPixels();
  X11WindowPixels(const X11WindowPixels&) = delete;
  X11WindowPixels& operator=(const X11WindowPixels&) = delete;

  // Gives the picture width by height pixels, their values unset; false when
  // the X server has no room for it (there is then no picture).
  bool SizePicture(int width, int height);
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }
  // Sets a rectangle of the picture from rows of 0x00RRGGBB words,
  // strideBytes apart.
  void PutPicture(const PixelRect& to, const std::uint32_t* pixels, int strideBytes);
  // Copies a rectangle of the picture onto the window at x, y.
  void ShowPicture(const PixelRect& from, int x, int y);
  void Flush();

 private:
  X11WindowPixels(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc,
                  std::uint32_t maxRequestBytes);
  void freePicture();

  xcb_connection_t* connection_;
  std::uint32_t window_;
  std::uint32_t gc_;
  std::uint32_t maxRequestBytes_;
  std::uint32_t picture_ = 0;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
};

}  // namespace varlo::platform
