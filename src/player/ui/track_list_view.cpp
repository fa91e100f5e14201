/*
 * Each track entry is drawn as one row holding a queue badge, the title cut to fit, and the
 * length, placed by the title's own direction. The list view also finds entries as the user types
 * and turns plain Delete into a signal. The delegate reads the title, length and queue place from
 * the model's roles. When the view shows a search model, the view maps each of its rows back to a
 * track list index before reading that entry's search key.
 */
#include "player/ui/track_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

#include "player/search_text.h"
#include "player/track_list.h"
#include "player/track_search_model.h"

namespace varlo::player::ui {

// Rounds to the nearest second: 59,500 ms gives 60 s, shown as "1:00", and 3,599,600 ms gives 3600
// s, shown as "1:00:00"; a negative length means unknown.
QString entryLengthText(qint64 ms) {
  if (ms < 0) return {};
  const qint64 s = (ms + 500) / 1000;
  if (s >= 3600)
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TrackEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString title = opt.text;
  // The title is drawn by hand below, so the style must draw the row without it.
  opt.text.clear();
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  // The row's background, selection and focus, as the style draws them.
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

  const QRect area =
      style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
  // Each entry in its own direction: a Hebrew title reads from the right,
  // with its length at the left.
  const bool rtl = title.isRightToLeft();
  const QString length = entryLengthText(index.data(TrackList::LengthRole).toLongLong());
  const int queued = index.data(TrackList::QueueRole).toInt();
  const QString badge = queued > 0 ? QStringLiteral("[%1]").arg(queued) : QString();
  const QFontMetrics metrics(opt.font);
  // Each width holds its padding (8 px beside the length, 6 beside the badge) and is zero when
  // that part is empty, so the title then gets the whole area.
  const int lengthWidth = length.isEmpty() ? 0 : metrics.horizontalAdvance(length) + 8;
  const int badgeWidth = badge.isEmpty() ? 0 : metrics.horizontalAdvance(badge) + 6;
  const QPalette::ColorRole role =
      opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(QPalette::Active, role));
  QRect text = area;
  QRect lengthRect = area, badgeRect = area;
  // Right to left, the length stands at the left edge and the badge at the right, with the title
  // between them; the other branch mirrors this.
  if (rtl) {
    lengthRect.setRight(area.left() + lengthWidth);
    badgeRect.setLeft(area.right() - badgeWidth);
    text.setLeft(area.left() + lengthWidth);
    text.setRight(area.right() - badgeWidth);
  } else {
    lengthRect.setLeft(area.right() - lengthWidth);
    badgeRect.setRight(area.left() + badgeWidth);
    text.setLeft(area.left() + badgeWidth);
    text.setRight(area.right() - lengthWidth);
  }
  const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
  const Qt::Alignment far = rtl ? Qt::AlignLeft : Qt::AlignRight;
  if (!badge.isEmpty()) painter->drawText(badgeRect, side | Qt::AlignVCenter, badge);
  // The side is meant as it stands: a right-to-left option would otherwise
  // mirror it and put a Hebrew title at the left.
  QTextOption textOption(side | Qt::AlignAbsolute | Qt::AlignVCenter);
  textOption.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  textOption.setWrapMode(QTextOption::NoWrap);
  // Cut to the width left between badge and length, so the title never runs over them.
  painter->drawText(text, metrics.elidedText(title, Qt::ElideRight, text.width()), textOption);
  if (!length.isEmpty()) painter->drawText(lengthRect, far | Qt::AlignVCenter, length);
  painter->restore();
}

// With no width yet the hint is 200 px wide; the height is one font line plus 6 px.
QSize TrackEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // One line each: a long list lays out at once instead of measuring every entry.
  return {option.rect.width() > 0 ? option.rect.width() : 200,
          QFontMetrics(option.font).height() + 6};
}

TrackListView::TrackListView(const TrackList* tracks, QWidget* parent)
    : QListView(parent), tracks_(tracks) {
  // Every row takes the first row's size, which the one-line hint makes true.
  setUniformItemSizes(true);
  setItemDelegate(new TrackEntryDelegate(this));
}

void TrackListView::keyboardSearch(const QString& search) {
  if (!model() || search.isEmpty()) return;
  // The first key, or one after a pause longer than the application's keyboard input interval,
  // starts a new search; quicker keys add to it.
  if (!lastKey_.isValid() || lastKey_.elapsed() > QApplication::keyboardInputInterval())
    typed_.clear();
  lastKey_.start();
  typed_ += search;
  const std::string folded = SearchFolded(typed_).toStdString();
  // The view shows the list itself or a search of it.
  const auto* searched = qobject_cast<const TrackSearchModel*>(model());
  for (int row = 0; row < model()->rowCount(); ++row) {
    // A search model's row is only a filtered row, so it is turned into the list index that
    // searchKey expects.
    const int entry = searched ? searched->listIndex(row) : row;
    if (tracks_->searchKey(entry).find(folded) == std::string::npos) continue;
    const QModelIndex found = model()->index(row, 0);
    setCurrentIndex(found);
    scrollTo(found);
    return;
  }
}

void TrackListView::keyPressEvent(QKeyEvent* event) {
  // Only Delete with no modifier is taken here; any other key goes on to QListView.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    emit deleteRequested();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace varlo::player::ui
