// A surface of the program's own lying over part of a Wayland window (a
// subsurface of the window's surface), with the picture in the program's
// memory. Drawn through the toolkit, each step of a roll would have the
// toolkit copy its whole window from one shared buffer into the next; here a
// step copies only the parts that changed into a buffer of the surface's
// size and tells the compositor just those parts. The surface takes no
// input: the pointer's events over it go to the window beneath.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window_pixels.h"

struct wl_display;
struct wl_surface;

namespace varlo::platform {

class WaylandSurfacePixels : public WindowPixels {
 public:
  // Null when the compositor offers no subsurfaces or shared-memory buffers.
  // window: the surface of the window the new one lies over; it must outlive
  // the result or be destroyed first, which leaves the result showing nothing.
  static std::unique_ptr<WaylandSurfacePixels> Open(wl_display* display, wl_surface* window);
  ~WaylandSurfacePixels() override;
  WaylandSurfacePixels(const WaylandSurfacePixels&) = delete;
  WaylandSurfacePixels& operator=(const WaylandSurfacePixels&) = delete;

  // The surface's place on the window's surface and its size. A new size
  // leaves what it shows unset until shown again whole; false when there is
  // no room for it.
  bool Place(int x, int y, int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  bool SizePicture(int width, int height) override;
  int PictureWidth() const override { return pictureWidth_; }
  int PictureHeight() const override { return pictureHeight_; }
  void PutPicture(const PixelRect& to, const std::uint32_t* pixels, int strideBytes) override;
  void ShowPicture(const PixelRect& from, int x, int y) override;
  // Hands the compositor the buffer with what was shown since the last flush.
  void Flush() override;
  // Whether something shown since the last call was lost, the compositor
  // holding every buffer: the whole surface must then be shown again.
  bool TakeLost();

 // The compositor's objects, and a buffer of the surface's size.
  struct Objects;
  struct Buffer;

 private:
  explicit WaylandSurfacePixels(std::unique_ptr<Objects> objects);
  Buffer* freeBuffer();
  // Takes a buffer for what the next flush sends, brought up to date.
  bool beginFrame();
  void dropBuffers();
  void copyInto(Buffer& to, const Buffer& from, const PixelRect& r) const;

  std::unique_ptr<Objects> objects_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  int x_ = 0, y_ = 0;
  bool placed_ = false;
  int width_ = 0, height_ = 0;
  // The buffer the shows since the last flush went into, and the one the
  // last flush sent (it holds all that was shown before).
  Buffer* frame_ = nullptr;
  Buffer* last_ = nullptr;
  bool lost_ = false;
  // Parts shown since the last flush.
  std::vector<PixelRect> damage_;
  std::vector<std::uint32_t> picture_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
};

}  // namespace varlo::platform
