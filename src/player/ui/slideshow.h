// The picture slideshow of the details panel: items name picture files by
// path; one is shown at a time, stretched to the widget, and the rotation
// advances to the next one with a fade.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <unordered_map>
#include <vector>

namespace varlo::player::ui {

class ScrollLabel;

class Slideshow : public QWidget {
  Q_OBJECT
 public:
  explicit Slideshow(QWidget* parent = nullptr);

  // Changes between BeginUpdate and the matching EndUpdate are shown once, at its end.
  void beginUpdate();
  void endUpdate();

  void clear();
  // A label drawn over the pictures in the slideshow's own paint.
  void setOverlay(ScrollLabel* label) { overlay_ = label; }
  // Only the path is kept; the picture is read when it is shown.
  void addItem(const QString& location);
  // The front cover in the tag of the track at trackPath; like the others it
  // is read from the file only when shown.
  void addTagCover(const QString& trackPath);
  int count() const { return static_cast<int>(items_.size()); }
  QStringList locations() const;
  // The item shown, -1 when there is none.
  int itemIndex() const { return current_; }

  bool rotation() const { return rotation_; }
  void setRotation(bool on);
  int rotationInterval() const { return interval_; }
  void setRotationInterval(int ms);
  int fadeFactor() const { return fadeFactor_; }
  void setFadeFactor(int factor);
  bool thumbnails() const { return thumbnails_; }
  void setThumbnails(bool on) { thumbnails_ = on; }
  bool loadEffect() const { return loadEffect_; }
  void setLoadEffect(bool on) { loadEffect_ = on; }
  int descriptionOpacity() const { return descriptionOpacity_; }
  void setDescriptionOpacity(int opacity) { descriptionOpacity_ = opacity; }

  // One step of the rotation: the next readable item, fading in. The rotation
  // timer calls it.
  void next();
  // Ends a running fade at once.
  void finishTransition();
  bool inTransition() const { return fade_.state() == QAbstractAnimation::Running; }

  // Pictures read from disk so far (a read happens only for an item shown).
  int decodeCount() const { return decodeCount_; }
  // False once the item's file was found unreadable; such items are passed over.
  bool readable(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TItem {
    QString Location;
    bool Failed = false;
    // The picture is the front cover in the tag of the file at Location.
    bool FromTag = false;
  };
  // The picture of an item at the current size, read on first use.
  const QImage& picture(int index, QImage& cache, int& cacheIndex);
  // The item's picture at the slideshow's size; a null image when it cannot be read.
  QImage read(TItem& item);
  void showItem(int index, bool fade);
  void applyTimer();

  // What the shown frame was put together from.
  struct TFrameKey {
    qint64 Before = 0, now = 0;
    qreal Fade = 1.0;
    QSize Size;
    qreal Ratio = 1.0;
    bool operator==(const TFrameKey& o) const {
      return Before == o.Before && now == o.now && Fade == o.Fade && Size == o.Size &&
             Ratio == o.Ratio;
    }
  };

  std::vector<TItem> items_;
  QPointer<ScrollLabel> overlay_;
  int current_ = -1;
  int previous_ = -1;
  QImage currentImage_, previousImage_;
  QImage frame_;
  TFrameKey frameKey_;
  int currentCached_ = -1, previousCached_ = -1;
  // Pictures already read, at the slideshow's size: each turn of the rotation
  // shows one again without reading its file.
  std::unordered_map<int, QImage> decoded_;
  int updateCount_ = 0;
  bool pendingShow_ = false;
  bool rotation_ = false;
  int interval_ = 10000;
  int fadeFactor_ = 10;
  bool thumbnails_ = false;
  bool loadEffect_ = true;
  int descriptionOpacity_ = 50;
  int decodeCount_ = 0;
  qreal fadeLevel_ = 1.0;
  QTimer timer_;
  QVariantAnimation fade_;
};

}  // namespace varlo::player::ui
