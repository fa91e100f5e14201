#include "platform/wayland_surface_pixels.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varlo::platform {

namespace {

// Buffers of one surface at most: the compositor holds the one it shows, one
// more lets a step go out before it lets go of that one, and the rest serve
// a compositor slow to let go.
constexpr std::size_t kMaxBuffers = 4;
// Beyond this many parts waiting, a buffer is brought up to date whole.
constexpr std::size_t kMaxStaleParts = 512;

bool clip(PixelRect& r, int width, int height) {
  const int left = std::max(r.X, 0), top = std::max(r.Y, 0);
  const int right = std::min(r.X + r.Width, width), bottom = std::min(r.Y + r.Height, height);
  if (right <= left || bottom <= top) return false;
  r = {left, top, right - left, bottom - top};
  return true;
}

// Joins rectangles whose rows meet into one band each. A compositor draws
// each rectangle it is told of on its own, at a cost of its own beside the
// pixels', so a step's many small parts go as a few wider ones.
std::vector<PixelRect> joinedBands(std::vector<PixelRect> parts) {
  std::sort(parts.begin(), parts.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.Y < b.Y; });
  std::vector<PixelRect> bands;
  for (const PixelRect& r : parts) {
    if (!bands.empty() && r.Y <= bands.back().Y + bands.back().Height) {
      PixelRect& b = bands.back();
      const int left = std::min(b.X, r.X), right = std::max(b.X + b.Width, r.X + r.Width);
      b.Height = std::max(b.Y + b.Height, r.Y + r.Height) - b.Y;
      b.X = left;
      b.Width = right - left;
      continue;
    }
    bands.push_back(r);
  }
  return bands;
}

}  // namespace

struct WaylandSurfacePixels::Objects {
  wl_display* display = nullptr;
  // The program's own objects go through a queue of their own, so that the
  // toolkit's dispatching never runs their handlers and theirs never runs
  // the toolkit's.
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  wl_surface* window = nullptr;
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;

  ~Objects() {
    if (subsurface) wl_subsurface_destroy(subsurface);
    if (surface) wl_surface_destroy(surface);
    if (shm) wl_shm_destroy(shm);
    if (subcompositor) wl_subcompositor_destroy(subcompositor);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_flush(display);
    if (queue) wl_event_queue_destroy(queue);
  }
};

struct WaylandSurfacePixels::Buffer {
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  // The compositor reads it until it lets go.
  bool busy = false;
  // Parts shown since this buffer was last brought up to date.
  std::vector<PixelRect> stale;
  bool staleWhole = true;

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pool) wl_shm_pool_destroy(pool);
    if (pixels) munmap(pixels, bytes);
  }
};

namespace {

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* o = static_cast<WaylandSurfacePixels::Objects*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !o->compositor) {
    // Damage in the buffer's pixels came with version 4.
    o->compositorVersion = std::min<std::uint32_t>(version, 4);
    o->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, o->compositorVersion));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !o->subcompositor) {
    o->subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !o->shm) {
    o->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemoved};

void onRelease(void* data, wl_buffer*) {
  static_cast<WaylandSurfacePixels::Buffer*>(data)->busy = false;
}

const wl_buffer_listener kBufferListener = {onRelease};

}  // namespace

std::unique_ptr<WaylandSurfacePixels> WaylandSurfacePixels::Open(wl_display* display,
                                                                 wl_surface* window) {
  if (!display || !window || wl_display_get_error(display) != 0) return nullptr;
  auto o = std::make_unique<Objects>();
  o->display = display;
  o->window = window;
  o->queue = wl_display_create_queue(display);
  if (!o->queue) return nullptr;
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (!wrapped) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), o->queue);
  o->registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  if (!o->registry) return nullptr;
  wl_registry_add_listener(o->registry, &kRegistryListener, o.get());
  if (wl_display_roundtrip_queue(display, o->queue) < 0) return nullptr;
  if (!o->compositor || !o->subcompositor || !o->shm) return nullptr;
  o->surface = wl_compositor_create_surface(o->compositor);
  if (!o->surface) return nullptr;
  o->subsurface = wl_subcompositor_get_subsurface(o->subcompositor, o->surface, window);
  if (!o->subsurface) return nullptr;
  // Its steps show when it commits them, not when the window next does.
  wl_subsurface_set_desync(o->subsurface);
  wl_region* none = wl_compositor_create_region(o->compositor);
  wl_surface_set_input_region(o->surface, none);
  wl_region_destroy(none);
  return std::unique_ptr<WaylandSurfacePixels>(new WaylandSurfacePixels(std::move(o)));
}

WaylandSurfacePixels::WaylandSurfacePixels(std::unique_ptr<Objects> objects)
    : objects_(std::move(objects)) {}

WaylandSurfacePixels::~WaylandSurfacePixels() {
  // The buffers' objects go before the queue they use.
  buffers_.clear();
  objects_.reset();
}

bool WaylandSurfacePixels::Place(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) return false;
  if (!placed_ || x != x_ || y != y_) {
    x_ = x;
    y_ = y;
    placed_ = true;
    // Taken with the window's next frame, which a change of its layout
    // brings.
    wl_subsurface_set_position(objects_->subsurface, x, y);
  }
  if (width == width_ && height == height_) return true;
  dropBuffers();
  width_ = width;
  height_ = height;
  // The surface hides nothing but what it covers whole.
  wl_region* opaque = wl_compositor_create_region(objects_->compositor);
  wl_region_add(opaque, 0, 0, width, height);
  wl_surface_set_opaque_region(objects_->surface, opaque);
  wl_region_destroy(opaque);
  return true;
}

void WaylandSurfacePixels::dropBuffers() {
  frame_ = last_ = nullptr;
  damage_.clear();
  buffers_.clear();
}

bool WaylandSurfacePixels::SizePicture(int width, int height) {
  if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) {
    picture_.clear();
    pictureWidth_ = pictureHeight_ = 0;
    return false;
  }
  if (width == pictureWidth_ && height == pictureHeight_) return true;
  picture_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  pictureWidth_ = width;
  pictureHeight_ = height;
  return true;
}

void WaylandSurfacePixels::PutPicture(const PixelRect& to, const std::uint32_t* pixels,
                                      int strideBytes) {
  PixelRect r = to;
  if (!pixels || !clip(r, pictureWidth_, pictureHeight_)) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  for (int row = 0; row < r.Height; ++row) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(
                           bytes + static_cast<std::size_t>(r.Y - to.Y + row) * strideBytes) +
                       (r.X - to.X);
    std::memcpy(&picture_[static_cast<std::size_t>(r.Y + row) * pictureWidth_ + r.X], from,
                static_cast<std::size_t>(r.Width) * 4);
  }
}

void WaylandSurfacePixels::ShowPicture(const PixelRect& from, int x, int y) {
  // Where it lands, cut to the surface and then to what the picture holds.
  const int dx = x - from.X, dy = y - from.Y;
  PixelRect r{x, y, from.Width, from.Height};
  if (!clip(r, width_, height_)) return;
  PixelRect source{r.X - dx, r.Y - dy, r.Width, r.Height};
  if (!clip(source, pictureWidth_, pictureHeight_)) return;
  r = {source.X + dx, source.Y + dy, source.Width, source.Height};
  if (!frame_ && !beginFrame()) return;
  for (int row = 0; row < r.Height; ++row)
    std::memcpy(frame_->pixels + static_cast<std::size_t>(r.Y + row) * width_ + r.X,
                &picture_[static_cast<std::size_t>(source.Y + row) * pictureWidth_ + source.X],
                static_cast<std::size_t>(r.Width) * 4);
  damage_.push_back(r);
}

bool WaylandSurfacePixels::beginFrame() {
  frame_ = freeBuffer();
  if (!frame_) {
    // Every buffer is the compositor's: what this frame shows is lost, and
    // the next one shows everything again.
    lost_ = true;
    return false;
  }
  // What changed since the buffer last went out is in the one that went out
  // last, which holds everything shown so far.
  if (frame_ != last_ && last_) {
    if (frame_->staleWhole)
      copyInto(*frame_, *last_, {0, 0, width_, height_});
    else
      for (const PixelRect& r : frame_->stale) copyInto(*frame_, *last_, r);
  }
  frame_->stale.clear();
  frame_->staleWhole = false;
  return true;
}

bool WaylandSurfacePixels::TakeLost() {
  const bool lost = lost_;
  lost_ = false;
  return lost;
}

WaylandSurfacePixels::Buffer* WaylandSurfacePixels::freeBuffer() {
  // Lets the compositor's word that it is done with a buffer arrive.
  wl_display_dispatch_queue_pending(objects_->display, objects_->queue);
  for (auto& b : buffers_)
    if (!b->busy) return b.get();
  if (buffers_.size() >= kMaxBuffers) return nullptr;
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height_);
  const int fd = memfd_create("varlo-roll", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  auto b = std::make_unique<Buffer>();
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) {
      b->pixels = static_cast<std::uint32_t*>(mapped);
      b->bytes = bytes;
      b->pool = wl_shm_create_pool(objects_->shm, fd, static_cast<std::int32_t>(bytes));
      b->buffer = wl_shm_pool_create_buffer(b->pool, 0, width_, height_,
                                            static_cast<std::int32_t>(stride),
                                            WL_SHM_FORMAT_XRGB8888);
      wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
    }
  }
  close(fd);
  if (!b->buffer) return nullptr;
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

void WaylandSurfacePixels::copyInto(Buffer& to, const Buffer& from, const PixelRect& r) const {
  for (int row = r.Y; row < r.Y + r.Height; ++row) {
    const std::size_t at = static_cast<std::size_t>(row) * width_ + r.X;
    std::memcpy(to.pixels + at, from.pixels + at, static_cast<std::size_t>(r.Width) * 4);
  }
}

void WaylandSurfacePixels::Flush() {
  if (!frame_) return;
  Buffer* buffer = frame_;
  frame_ = nullptr;
  if (damage_.empty()) return;
  for (auto& other : buffers_) {
    if (other.get() == buffer || other->staleWhole) continue;
    if (other->stale.size() + damage_.size() > kMaxStaleParts) {
      other->staleWhole = true;
      other->stale.clear();
    } else {
      other->stale.insert(other->stale.end(), damage_.begin(), damage_.end());
    }
  }
  wl_surface* surface = objects_->surface;
  wl_surface_attach(surface, buffer->buffer, 0, 0);
  for (const PixelRect& r : joinedBands(damage_)) {
    if (objects_->compositorVersion >= 4)
      wl_surface_damage_buffer(surface, r.X, r.Y, r.Width, r.Height);
    else
      wl_surface_damage(surface, r.X, r.Y, r.Width, r.Height);
  }
  wl_surface_commit(surface);
  buffer->busy = true;
  last_ = buffer;
  damage_.clear();
  wl_display_flush(objects_->display);
}

}  // namespace varlo::platform
