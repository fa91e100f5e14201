/*
 * Shows one picture at a time from a list that holds only paths: each picture is decoded when it
 * is first painted, at the widget's size. paint asks picture() for the current item, and for the
 * outgoing one during a fade, and picture() fills a per-slot cache and the shared decoded_ map
 * through read(). next() picks the next item that passes a header check, and showItem() moves the
 * current slot into the previous one. fade_ then raises fadeLevel_ from 0 to 1 until
 * finishTransition() drops the previous slot. Calls between beginUpdate() and endUpdate() only
 * repaint when the outermost endUpdate() is reached.
 */
#include "player/ui/slideshow.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "player/file_names.h"
#include "player/ui/scroll_label.h"
#include "tags/picture_frame.h"
#include "tags/tag_facade.h"

namespace varlo::player::ui {

namespace {

// Far above any picture a track folder holds; a bigger file is not read at all.
constexpr qint64 kMaxPictureFileSize = qint64{64} << 20;

// The bytes of the front cover in the tag of a track; empty when it has none
// or the tag cannot be read.
QByteArray frontCoverIn(const QString& trackPath) {
  try {
    tags::TID3v2 tag;
    tag.SetFileName(FileNameBytes(trackPath));
    tag.SetActive(true);
    const tags::TID3PictureFrame* cover = tags::TID3PictureFrame::Find(&tag, tags::ptCoverFront);
    // A cover given as a link rather than as embedded bytes is treated like a missing cover.
    if (!cover || cover->IsLink()) return {};
    const auto& data = cover->Data();
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

Slideshow::Slideshow(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every exposed pixel from frame_, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&timer_, &QTimer::timeout, this, [this] { next(); });
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  // The fade lasts fadeFactor_ × 50 ms, which is 500 ms at the default of 10.
  fade_.setDuration(fadeFactor_ * 50);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fadeLevel_ = v.toReal();
    update();
  });
  connect(&fade_, &QVariantAnimation::finished, this, [this] { finishTransition(); });
}

void Slideshow::beginUpdate() { ++updateCount_; }

void Slideshow::endUpdate() {
  // An endUpdate without a matching beginUpdate does nothing; only the outermost one repaints.
  if (updateCount_ > 0 && --updateCount_ == 0) update();
}

void Slideshow::clear() {
  fade_.stop();
  items_.clear();
  // The index -1 means no item, and fadeLevel_ goes back to 1 so the next paint cannot take itself
  // to be mid-fade.
  current_ = previous_ = -1;
  currentImage_ = previousImage_ = QImage();
  currentCached_ = previousCached_ = -1;
  decoded_.clear();
  fadeLevel_ = 1.0;
  if (updateCount_ == 0) update();
}

void Slideshow::addItem(const QString& location) {
  items_.push_back({location, false, false});
  // The first item added to an empty show becomes current without showItem, so there is no fade;
  // it is read on the next paint.
  if (current_ < 0) current_ = 0;
  if (updateCount_ == 0) update();
}

void Slideshow::addTagCover(const QString& trackPath) {
  items_.push_back({trackPath, false, true});
  if (current_ < 0) current_ = 0;
  if (updateCount_ == 0) update();
}

QStringList Slideshow::locations() const {
  QStringList out;
  for (const TItem& item : items_) out << item.Location;
  return out;
}

bool Slideshow::readable(int index) const {
  return index >= 0 && index < count() && !items_[static_cast<std::size_t>(index)].Failed;
}

void Slideshow::setRotation(bool on) {
  rotation_ = on;
  applyTimer();
}

void Slideshow::setRotationInterval(int ms) {
  interval_ = ms;
  applyTimer();
}

void Slideshow::setFadeFactor(int factor) {
  // For example, 0 becomes 1 (50 ms) and 250 becomes 100 (5 s).
  fadeFactor_ = std::clamp(factor, 1, 100);
  fade_.setDuration(fadeFactor_ * 50);
}

void Slideshow::applyTimer() {
  // An interval of zero or less stops the timer even with rotation on.
  if (rotation_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

void Slideshow::next() {
  const int n = count();
  for (int k = 1; k <= n; ++k) {
    // Each item is tried once, wrapping round, with the current one last. With 4 items and current
    // 2, the order is 3, 0, 1, 2, so the current item is kept when no other is readable. With no
    // current item the order starts at 1 and ends at 0.
    const int index = (std::max(current_, 0) + k) % n;
    TItem& item = items_[static_cast<std::size_t>(index)];
    if (item.Failed) continue;
    // Only the header is read here; the picture itself when it is painted.
    const QFileInfo info(item.Location);
    // A tag cover needs only its track file here; whether the tag holds a picture is learnt when
    // it is read.
    if (!info.isFile() || (!item.FromTag && (info.size() > kMaxPictureFileSize ||
                                             !QImageReader(item.Location).canRead()))) {
      item.Failed = true;
      continue;
    }
    if (index != current_) showItem(index, true);
    return;
  }
}

void Slideshow::showItem(int index, bool fade) {
  fade_.stop();
  previous_ = current_;
  // The outgoing picture keeps its decoded image and cache index in the previous slot, so the fade
  // does not read it again.
  std::swap(previousImage_, currentImage_);
  std::swap(previousCached_, currentCached_);
  current_ = index;
  currentImage_ = QImage();
  currentCached_ = -1;
  // A fade needs the load effect, an item to fade from and a visible widget; otherwise the change
  // is immediate.
  if (fade && loadEffect_ && previous_ >= 0 && isVisible()) {
    fadeLevel_ = 0.0;
    fade_.start();
  } else {
    finishTransition();
  }
  update();
}

void Slideshow::finishTransition() {
  fade_.stop();
  fadeLevel_ = 1.0;
  previous_ = -1;
  previousImage_ = QImage();
  previousCached_ = -1;
  update();
}

const QImage& Slideshow::picture(int index, QImage& cache, int& cacheIndex) {
  // A slot is reused only for the same index at the widget's present size, so after a resize every
  // picture is read again.
  if (cacheIndex == index && cache.size() == size()) return cache;
  cacheIndex = index;
  if (const auto it = decoded_.find(index); it != decoded_.end()) {
    if (it->second.size() == size()) return cache = it->second;
    // All entries share one size, so a mismatch means the widget was resized and the whole map is
    // stale.
    decoded_.clear();
  }
  // A failed read leaves a null image that is not stored; the item is now Failed, so the next read
  // returns at once.
  cache = read(items_[static_cast<std::size_t>(index)]);
  if (!cache.isNull()) {
    // A few dozen small pictures at most; a longer list starts over.
    if (decoded_.size() >= 64) decoded_.clear();
    decoded_[index] = cache;
  }
  return cache;
}

QImage Slideshow::read(TItem& item) {
  if (item.Failed || width() <= 0 || height() <= 0) return {};
  // Failed decodes are counted too; reads skipped for a Failed item or an empty widget are not.
  ++decodeCount_;
  QImage image;
  if (item.FromTag) {
    QImageReader reader;
    QBuffer buffer;
    buffer.setData(frontCoverIn(item.Location));
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    // Scaling to the widget's size stretches the cover, ignoring its aspect ratio.
    reader.setScaledSize(size());
    if (!reader.read(&image)) item.Failed = true;
    return item.Failed ? QImage() : image;
  }
  const QFileInfo info(item.Location);
  // A pipe or device named like a picture would block the window on reading.
  if (!info.isFile() || info.size() > kMaxPictureFileSize) {
    item.Failed = true;
    return {};
  }
  QImageReader reader(item.Location);
  // The format is taken from the file's content, not from its suffix.
  reader.setDecideFormatFromContent(true);
  // Stretched to the square, read at that size where the format allows.
  reader.setScaledSize(size());
  if (!reader.read(&image)) item.Failed = true;
  return item.Failed ? QImage() : image;
}

void Slideshow::paintEvent(QPaintEvent* event) {
  const bool fading = previous_ >= 0 && previous_ < count() && fadeLevel_ < 1.0;
  const QImage* before = fading ? &picture(previous_, previousImage_, previousCached_) : nullptr;
  const QImage* now = current_ >= 0 && current_ < count()
                          ? &picture(current_, currentImage_, currentCached_)
                          : nullptr;
  const qreal ratio = devicePixelRatioF();
  // A zero cacheKey stands for no image. The frame is rebuilt only when an image, the fade level,
  // the size or the pixel ratio changes.
  const TFrameKey key{before ? before->cacheKey() : 0, now ? now->cacheKey() : 0,
                      fading ? fadeLevel_ : 1.0, size(), ratio};
  // The picture is put together once; text passing over it only asks for a
  // copy of the part it uncovers.
  if (frame_.isNull() || !(key == frameKey_)) {
    // frame_ is allocated in device pixels; its device pixel ratio lets the painter below work in
    // widget coordinates.
    frame_ = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
    frame_.setDevicePixelRatio(ratio);
    frameKey_ = key;
    QPainter f(&frame_);
    // White shows wherever no picture could be read yet.
    f.fillRect(rect(), Qt::white);
    if (before && !before->isNull()) f.drawImage(rect(), *before);
    if (now && !now->isNull()) {
      // The incoming picture goes over the outgoing one at fadeLevel_ opacity, so the two
      // cross-fade.
      f.setOpacity(fading ? fadeLevel_ : 1.0);
      f.drawImage(rect(), *now);
      f.setOpacity(1.0);
    }
    f.setPen(QColor(0xC0, 0xC0, 0xC0));
    f.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  QPainter p(this);
  const QRect area = event->rect();
  p.drawImage(area, frame_,
              QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
  // The overlay is drawn only while it still exists and is still a child of this widget.
  if (overlay_ && overlay_->parentWidget() == this) overlay_->paintInto(p, area);
}

void Slideshow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The repaint rereads pictures at the new size, because the cached sizes no longer match.
  update();
}

}  // namespace varlo::player::ui
