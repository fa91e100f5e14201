/*
 * Keeps a pixmap in the X server (the picture) beside an X window and draws by having the server
 * copy from it, or from the window onto itself. Open accepts only a 24-bit TrueColor window whose
 * pixels are 32-bit words in the host's byte order. It creates two graphics contexts: gc_ for
 * uploads and plain copies, and clippedGc_, whose clip is set to the parts before each multi-part
 * copy. SizePicture must succeed before PutPicture uploads pixels in row bands sized to the
 * server's request limit. ShowPicture, ShowPictureParts and ShowWindowParts copy onto the window,
 * and Flush sends what is queued.
 */
#include "platform/x11_window_pixels.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace varlo::platform {

namespace {

// The fixed part of a PutImage request, before its pixel data.
constexpr std::uint32_t kPutHeaderBytes = 24;
constexpr std::uint8_t kDepth = 24;
// A clip's request header, then 8 bytes a rectangle.
constexpr std::size_t kClipHeaderBytes = 12;

// Reads the first byte in memory of the word 1: it is 1 only on a little-endian host.
bool hostIsLittleEndian() {
  const std::uint32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// Searches every visual of every depth of every screen; nullptr when the id is found nowhere.
const xcb_visualtype_t* findVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
  for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
         xcb_depth_next(&depths))
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
           xcb_visualtype_next(&visuals))
        if (visuals.data->visual_id == id) return visuals.data;
  return nullptr;
}

// Whether a pixel of depth fills one 32-bit word and rows need no padding.
bool pixelsAreWords(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats))
    if (formats.data->depth == depth)
      return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
  // A depth with no listed pixmap format counts as not fitting.
  return false;
}

}  // namespace

std::unique_ptr<X11WindowPixels> X11WindowPixels::Open(xcb_connection_t* connection,
                                                       std::uint32_t window) {
  if (!connection || !window || xcb_connection_has_error(connection)) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const bool serverLittle = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  // PutPicture sends the caller's words unchanged, so the server must read them in the host's
  // order.
  if (serverLittle != hostIsLittleEndian()) return nullptr;

  // Both requests go out before either reply is awaited, so they cost one round trip rather than
  // two.
  const auto attributesCookie = xcb_get_window_attributes(connection, window);
  const auto geometryCookie = xcb_get_geometry(connection, window);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
  std::uint8_t depth = 0;
  const xcb_visualtype_t* visual = nullptr;
  // If either reply failed, depth stays 0 and the kDepth check below turns the window down.
  if (attributes && geometry) {
    depth = geometry->depth;
    visual = findVisual(setup, attributes->visual);
  }
  std::free(attributes);
  std::free(geometry);
  // A deeper visual would take the words' top byte as alpha.
  if (depth != kDepth || !visual || !pixelsAreWords(setup, depth)) return nullptr;
  // Only this layout makes a host word 0x00RRGGBB read as the pixel's red, green and blue.
  if (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000u ||
      visual->green_mask != 0x00ff00u || visual->blue_mask != 0x0000ffu)
    return nullptr;

  // The limit counts 4-byte units; a request of 16 MB at most is plenty.
  const std::uint32_t maxRequestBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      std::uint64_t{xcb_get_maximum_request_length(connection)} * 4u, std::uint64_t{16} << 20));
  // Example: a limit of 65535 units gives 262140 bytes, and the cap binds only where the server
  // allows more than 16 MB. A limit no larger than the header leaves no room for a row.
  if (maxRequestBytes <= kPutHeaderBytes) return nullptr;
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  // No exposure events: nothing covers the picture, and the window's own
  // pixels are copied only while it lies wholly in view.
  const std::uint32_t exposures = 0;
  xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
  // A separate context keeps the clip rectangles set by copyParts from ever limiting uploads or
  // plain copies through gc_.
  const xcb_gcontext_t clippedGc = xcb_generate_id(connection);
  xcb_create_gc(connection, clippedGc, window, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
  return std::unique_ptr<X11WindowPixels>(
      new X11WindowPixels(connection, window, gc, clippedGc, maxRequestBytes));
}

X11WindowPixels::X11WindowPixels(xcb_connection_t* connection, std::uint32_t window,
                                 std::uint32_t gc, std::uint32_t clippedGc,
                                 std::uint32_t maxRequestBytes)
    : connection_(connection),
      window_(window),
      gc_(gc),
      clippedGc_(clippedGc),
      maxRequestBytes_(maxRequestBytes) {}

// Frees the picture and both contexts, then flushes so the frees reach the server; the connection
// itself is left open.
X11WindowPixels::~X11WindowPixels() {
  freePicture();
  xcb_free_gc(connection_, gc_);
  xcb_free_gc(connection_, clippedGc_);
  xcb_flush(connection_);
}

void X11WindowPixels::freePicture() {
  if (picture_) xcb_free_pixmap(connection_, picture_);
  picture_ = 0;
  pictureWidth_ = pictureHeight_ = 0;
}

bool X11WindowPixels::SizePicture(int width, int height) {
  // The same size keeps the picture and what it holds. Any other size drops it first, so a failed
  // call leaves no picture and both sizes at 0.
  if (picture_ && width == pictureWidth_ && height == pictureHeight_) return true;
  freePicture();
  // X sizes are 16-bit, and copies place the picture at signed 16-bit coordinates, so 0x7fff is
  // the largest size those can address.
  if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) return false;
  const xcb_pixmap_t picture = xcb_generate_id(connection_);
  // The checked request and xcb_request_check wait for the server's answer, so an allocation the
  // server refuses is seen here rather than later as an event.
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_create_pixmap_checked(connection_, kDepth, picture, window_,
                                             static_cast<std::uint16_t>(width),
                                             static_cast<std::uint16_t>(height)));
  if (error) {
    std::free(error);
    return false;
  }
  picture_ = picture;
  pictureWidth_ = width;
  pictureHeight_ = height;
  return true;
}

void X11WindowPixels::PutPicture(const PixelRect& to, const std::uint32_t* pixels,
                                 int strideBytes) {
  // Nothing is sent without a picture, for an empty rectangle or without pixels; to is not clipped
  // to the picture's size.
  if (!picture_ || to.Width <= 0 || to.Height <= 0 || !pixels) return;
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(to.Width) * 4u;
  // A single row too wide for one request draws nothing.
  if (rowBytes + kPutHeaderBytes > maxRequestBytes_) return;
  // Each request carries as many whole rows as the X server takes at once.
  const int rowsPerRequest = static_cast<int>((maxRequestBytes_ - kPutHeaderBytes) / rowBytes);
  std::vector<std::uint8_t> packed;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  // Example: with 262140 bytes a request and a 1000-pixel row (4000 bytes), each request takes 65
  // rows, so 200 rows go as bands of 65, 65, 65 and 5.
  for (int top = 0; top < to.Height; top += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, to.Height - top);
    const std::uint8_t* data = bytes + static_cast<std::size_t>(top) * strideBytes;
    // Rows with a gap between them are first copied together into packed, since a request's rows
    // lie back to back. When the stride equals rowBytes, the caller's memory is sent directly.
    if (static_cast<std::uint32_t>(strideBytes) != rowBytes) {
      packed.resize(static_cast<std::size_t>(rows) * rowBytes);
      for (int r = 0; r < rows; ++r)
        std::memcpy(packed.data() + static_cast<std::size_t>(r) * rowBytes,
                    data + static_cast<std::size_t>(r) * strideBytes, rowBytes);
      data = packed.data();
    }
    // Each band lands at to.Y + top in the picture, through the unclipped context.
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, picture_, gc_,
                  static_cast<std::uint16_t>(to.Width), static_cast<std::uint16_t>(rows),
                  static_cast<std::int16_t>(to.X), static_cast<std::int16_t>(to.Y + top), 0, kDepth,
                  static_cast<std::uint32_t>(rows) * rowBytes, data);
  }
}

void X11WindowPixels::ShowPicture(const PixelRect& from, int x, int y) {
  if (!picture_ || from.Width <= 0 || from.Height <= 0) return;
  // Copies the picture's from rectangle so that its corner lands at x, y on the window, with no
  // clip.
  xcb_copy_area(connection_, picture_, window_, gc_, static_cast<std::int16_t>(from.X),
                static_cast<std::int16_t>(from.Y), static_cast<std::int16_t>(x),
                static_cast<std::int16_t>(y), static_cast<std::uint16_t>(from.Width),
                static_cast<std::uint16_t>(from.Height));
}

void X11WindowPixels::ShowPictureParts(const std::vector<PixelRect>& to, int fromX, int fromY) {
  if (!picture_ || to.empty()) return;
  // Reads from the picture at each part moved by fromX, fromY.
  copyParts(picture_, to, fromX, fromY);
}

bool X11WindowPixels::ShowWindowParts(const std::vector<PixelRect>& to, int fromX, int fromY) {
  // Parts that overlap, copied one by one, would read what an earlier one
  // wrote: they go as one copy or not at all.
  if (to.size() > 1 && kClipHeaderBytes + to.size() * 8 > maxRequestBytes_) return false;
  // A single part, or one request's worth of clip rectangles, goes as one copy.
  copyParts(window_, to, fromX, fromY);
  return true;
}

void X11WindowPixels::copyParts(std::uint32_t drawable, const std::vector<PixelRect>& to, int fromX,
                                int fromY) {
  // Each part's source is the part moved by fromX, fromY in drawable; its destination is the part
  // itself on the window. Empty parts are skipped.
  const auto copy = [&](std::uint32_t gc, const PixelRect& r) {
    if (r.Width <= 0 || r.Height <= 0) return;
    xcb_copy_area(connection_, drawable, window_, gc, static_cast<std::int16_t>(r.X + fromX),
                  static_cast<std::int16_t>(r.Y + fromY), static_cast<std::int16_t>(r.X),
                  static_cast<std::int16_t>(r.Y), static_cast<std::uint16_t>(r.Width),
                  static_cast<std::uint16_t>(r.Height));
  };
  // A single part, or a clip too large for one request, goes as one copy per part through the
  // unclipped context.
  if (to.size() == 1 || kClipHeaderBytes + to.size() * 8 > maxRequestBytes_) {
    for (const PixelRect& r : to) copy(gc_, r);
    return;
  }
  std::vector<xcb_rectangle_t> clip;
  clip.reserve(to.size());
  // Start from the extremes of the 16-bit range so the first non-empty part sets the bounding box.
  int left = 0x7fff, top = 0x7fff, right = -0x8000, bottom = -0x8000;
  for (const PixelRect& r : to) {
    if (r.Width <= 0 || r.Height <= 0) continue;
    clip.push_back({static_cast<std::int16_t>(r.X), static_cast<std::int16_t>(r.Y),
                    static_cast<std::uint16_t>(r.Width), static_cast<std::uint16_t>(r.Height)});
    left = std::min(left, r.X);
    top = std::min(top, r.Y);
    right = std::max(right, r.X + r.Width);
    bottom = std::max(bottom, r.Y + r.Height);
  }
  if (clip.empty()) return;
  // The clip origin 0, 0 puts the rectangles in window coordinates, the same ones the parts use.
  xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_UNSORTED, clippedGc_, 0, 0,
                          static_cast<std::uint32_t>(clip.size()), clip.data());
  // One copy of the parts' bounding box, limited by the clip to the parts themselves. Example:
  // parts (0,0,10,5) and (20,3,5,5) give one 25 by 8 copy from (fromX, fromY) to (0, 0).
  copy(clippedGc_, {left, top, right - left, bottom - top});
}

// Sends every request queued since the last flush.
void X11WindowPixels::Flush() { xcb_flush(connection_); }

}  // namespace varlo::platform
