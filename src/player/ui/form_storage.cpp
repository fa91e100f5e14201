/*
 * Saves and restores the window's placement and the state of its controls in the settings storage,
 * under one window section. WindowSettings ties one window to one storage. Saving writes a
 * version, then the placement, then each entry of kProperties in order. Restoring runs once per
 * object and stops on a negative version. It applies the placement, calls the window's
 * onSettingsRestored, restores the properties until the first value that fails to convert, and
 * then sizes the details panel. Colours pass between TColor and QColor, using the colour box's
 * stored names where possible. Fonts pass through TFontRecord, using the window's logical DPI.
 */
#include "player/ui/form_storage.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "player/settings_paths.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// A font far beyond the letter-size bar's range only makes the panel unusable.
constexpr int kMaxFontSize = 400;

QString qText(const std::u16string& s) { return QString::fromStdU16String(s); }

// True when some screen contains the point. restorePlacement tests both corners with it, so a
// rectangle that reaches past the attached screens is not applied.
bool onScreen(int x, int y) { return QGuiApplication::screenAt(QPoint(x, y)) != nullptr; }

// Builds the stored record of a label's font and colour.
TFontRecord fontRecordOf(const ScrollLabel& label, int dpi) {
  TFontRecord r;
  const QFont f = label.font();
  int size = f.pointSize();
  // A font sized in pixels has no point size, so points are pixels × 72 ÷ DPI, at least 1: 16 px
  // at 96 DPI gives 12.
  if (size <= 0 && f.pixelSize() > 0) size = std::max(1, f.pixelSize() * 72 / std::max(dpi, 1));
  r.Charset = DEFAULT_CHARSET;
  r.Color = qColorToColor(label.fontColor());
  r.Size = size;
  // Height is the negative pixel height, rounded to nearest by the + 36: 12 points at 96 DPI gives
  // -((1152 + 36) / 72) = -16.
  r.Height = -((size * dpi + 36) / 72);
  r.Name = f.family().toStdU16String();
  r.Orientation = 0;
  r.Pitch = f.fixedPitch() ? fpFixed : fpDefault;
  r.Style.Set(fsBold, f.bold());
  r.Style.Set(fsItalic, f.italic());
  r.Style.Set(fsUnderline, f.underline());
  r.Style.Set(fsStrikeOut, f.strikeOut());
  r.Quality = fqDefault;
  return r;
}

// Only fields that differ from was, the label's current record, take effect. A field the file
// lacks keeps its was value and so changes nothing.
void applyFontRecord(ScrollLabel& label, const TFontRecord& was, const TFontRecord& r, int dpi,
                     const ColourBox& names) {
  QFont f = label.font();
  // A font the system lacks leaves the desktop's, without a word.
  if (!r.Name.empty() && r.Name != was.Name && QFontDatabase::hasFamily(qText(r.Name)))
    f.setFamily(qText(r.Name));
  f.setBold(r.Style.Contains(fsBold));
  f.setItalic(r.Style.Contains(fsItalic));
  f.setUnderline(r.Style.Contains(fsUnderline));
  f.setStrikeOut(r.Style.Contains(fsStrikeOut));
  if (r.Pitch != was.Pitch) f.setFixedPitch(r.Pitch == fpFixed);
  // Size comes after Height in the file, so it has the last word.
  int size = was.Size;
  // Height counts only when Size is unchanged and Height is negative: -16 at 96 DPI gives 16 × 72
  // / 96 = 12 points.
  if (r.Size != was.Size)
    size = r.Size;
  else if (r.Height != was.Height && r.Height < 0)
    size = static_cast<int>(static_cast<long long>(-r.Height) * 72 / std::max(dpi, 1));
  // The size is kept between 1 and kMaxFontSize points.
  f.setPointSize(std::clamp(size, 1, kMaxFontSize));
  label.setFont(f);
  QColor colour;
  // A colour that did not change, or that does not convert, leaves the label's colour as it is.
  if (r.Color != was.Color && colorToQColor(r.Color, names, colour)) label.setFontColor(colour);
}

}  // namespace

// A colour with an ident listed in the box takes the box's own QColor for that entry. Otherwise
// the low three bytes are read as red, green and blue: 0x00336699 gives red 0x99, green 0x66 and
// blue 0x33. Any bit set in the top byte fails the conversion and leaves out untouched.
bool colorToQColor(TColor color, const ColourBox& names, QColor& out) {
  std::u16string name;
  if (ColorToIdent(color, name)) {
    const int i = names.findStoredName(qText(name));
    if (i >= 0) {
      out = names.itemData(i).value<QColor>();
      return true;
    }
  }
  if ((color & 0xFF000000) != 0) return false;
  out = QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return true;
}

// This is the inverse byte packing. Alpha is dropped and the top byte is always 0, so the result
// converts back through colorToQColor's byte path.
TColor qColorToColor(const QColor& color) {
  const QColor c = color.toRgb();
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

WindowSettings::WindowSettings(PlayerWindow& window, TSettingsStorage& storage)
    : window_(window), storage_(storage) {}

// Every key sits under the window section of the form storage path.
std::u16string WindowSettings::path(const std::u16string& key) const {
  return JoinPath(ExpandStoragePath(kFormStoragePath, kWindowSection), key);
}

// Version 0 is written first; restoreFormPlacement skips everything when the stored version is
// negative.
void WindowSettings::saveFormPlacement() {
  saved_ = true;
  TSettingsUpdate update(storage_);
  storage_.WriteInteger(path(u"FormVersion"), 0);
  savePlacement();
  saveProperties();
}

// restored_ is set before any check, so a second call, or one made after a negative version, does
// nothing. The placement is applied before onSettingsRestored and the control properties.
void WindowSettings::restoreFormPlacement() {
  if (restored_) return;
  restored_ = true;
  TSettingsUpdate update(storage_);
  if (storage_.ReadInteger(path(u"FormVersion"), 0) < 0) return;
  restorePlacement();
  window_.onSettingsRestored();
  restoreProperties();
}

void WindowSettings::savePlacement() {
  const Qt::WindowStates state = window_.windowState();
  // The stored code is 2 for minimised, 3 for maximised and 1 otherwise; minimised wins when both
  // are set.
  const int showCmd = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
  // Restore to maximised after a minimised close.
  const int flags = (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized) ? 2 : 0;
  // Falls back to the current geometry when the normal geometry is empty.
  QRect normal = window_.normalGeometry();
  if (normal.isEmpty()) normal = window_.geometry();
  storage_.WriteInteger(path(u"ShowCmd"), showCmd);
  storage_.WriteInteger(path(u"Flags"), flags);
  storage_.WriteInteger(path(u"PixelsPerInch"), window_.logicalDpiY());
  // MinMaxPos is always written as four -1 values; restorePlacement only checks whether it reads.
  storage_.WriteFourIntegers(path(u"MinMaxPos"), {-1, -1, -1, -1});
  // Stored as left, top, right and bottom, with right and bottom one past the edge: an 800×600
  // window at (100, 50) is stored as {100, 50, 900, 650}.
  storage_.WriteFourIntegers(path(u"NormPos"),
                             {normal.left(), normal.top(), normal.left() + normal.width(),
                              normal.top() + normal.height()});
}

void WindowSettings::restorePlacement() {
  const int flags = storage_.ReadInteger(path(u"Flags"), 0);
  TFourIntegers minMax{}, norm{};
  const bool hasMinMax = storage_.TryReadFourIntegers(path(u"MinMaxPos"), minMax) == rsRead;
  const bool hasNorm = storage_.TryReadFourIntegers(path(u"NormPos"), norm) == rsRead;
  if (hasMinMax || hasNorm) {
    // A missing PixelsPerInch reads as the current DPI and so counts as a match. The rectangle
    // must be non-empty, and both its top-left and its last pixel must be on a screen. The corners
    // are turned back into QRect's inclusive form, so {100, 50, 900, 650} again gives 800×600.
    const int dpi = window_.logicalDpiY();
    // A placement from another screen density would come out at the wrong size.
    if (hasNorm && storage_.ReadInteger(path(u"PixelsPerInch"), dpi) == dpi && norm[0] < norm[2] &&
        norm[1] < norm[3] && onScreen(norm[0], norm[1]) && onScreen(norm[2] - 1, norm[3] - 1))
      window_.setGeometry(QRect(QPoint(norm[0], norm[1]), QPoint(norm[2] - 1, norm[3] - 1)));
  }
  // The current state is the default, so a missing ShowCmd keeps the window's minimised or
  // maximised state.
  const Qt::WindowStates state = window_.windowState();
  const int current = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
  Qt::WindowStates next = state & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  // 2, 6 and 7 minimise, adding maximised when Flags has bit 2 set. 3 maximises. Any other value
  // leaves the window neither minimised nor maximised, since next has both cleared.
  switch (storage_.ReadInteger(path(u"ShowCmd"), current)) {
    case 2:
    case 6:
    case 7:
      next |= Qt::WindowMinimized;
      if (flags & 2) next |= Qt::WindowMaximized;
      break;
    case 3:
      next |= Qt::WindowMaximized;
      break;
    default:
      break;
  }
  // The window state is set only when it differs from the current one.
  if (next != state) window_.setWindowState(next);
}

namespace {

// Every stored property of the window: the key users' settings files know it
// by (the stored name never changes, whatever the part is called in the code),
// what it holds, and the window part it belongs to. Saved and restored in this
// order.
struct StoredProperty {
  // The key's name in the settings file, under the window section.
  const char16_t* key;
  StoredKind kind;
  // Gets the widget from the window; the kind decides which type saveProperty and restoreProperty
  // cast it to.
  QWidget* (*part)(const PlayerWindow&);
};

// Turns a member accessor of PlayerWindow into a plain function pointer that the table can hold.
template <auto Accessor>
QWidget* partOf(const PlayerWindow& w) {
  return (w.*Accessor)();
}

// The text colour comes before the two fonts, whose colour restoring looks up names in the text
// colour box. Because restoring stops at the first invalid value, every entry after such a value
// keeps its current state.
const StoredProperty kProperties[] = {
    {u"ColorBox1_Selected", StoredKind::textColour, partOf<&PlayerWindow::textColourBox>},
    {u"btnAutoContinue_ImageIndex", StoredKind::autoContinue,
     partOf<&PlayerWindow::autoContinueButton>},
    {u"Panel1_Visible", StoredKind::visible, partOf<&PlayerWindow::topBar>},
    {u"Panel2_Visible", StoredKind::visible, partOf<&PlayerWindow::bottomBar>},
    {u"cxGrid1_Visible", StoredKind::visible, partOf<&PlayerWindow::catalogueGrid>},
    {u"TrackBar1_Position", StoredKind::position, partOf<&PlayerWindow::speedBar>},
    {u"TrackBar2_Position", StoredKind::position, partOf<&PlayerWindow::positionBar>},
    {u"TrackBar3_Position", StoredKind::position, partOf<&PlayerWindow::letterSizeBar>},
    {u"TrackBar4_Position", StoredKind::position, partOf<&PlayerWindow::volumeBar>},
    {u"LabelPropertiesForm_Font", StoredKind::font, partOf<&PlayerWindow::detailsNames>},
    {u"LabelPropertiesFormValues_Font", StoredKind::font, partOf<&PlayerWindow::detailsValues>},
    {u"ColorBox1_Visible", StoredKind::visible, partOf<&PlayerWindow::textColourBox>},
    {u"Image2_Visible", StoredKind::visible, partOf<&PlayerWindow::largeLettersIcon>},
    {u"Image4_Visible", StoredKind::visible, partOf<&PlayerWindow::smallLettersIcon>},
    {u"TrackBar3_Visible", StoredKind::visible, partOf<&PlayerWindow::letterSizeBar>},
};

}  // namespace

// Every entry is saved; unlike restoring, nothing stops the loop.
void WindowSettings::saveProperties() {
  for (const StoredProperty& p : kProperties) saveProperty(p.key, p.kind, p.part(window_));
}

void WindowSettings::saveProperty(const char16_t* key, StoredKind kind, QWidget* part) {
  PlayerWindow& w = window_;
  switch (kind) {
    case StoredKind::textColour: {
      auto* box = static_cast<ColourBox*>(part);
      TColor colour = qColorToColor(box->selected());
      const QString name = box->selectedName();
      // When the box has a named entry, the colour is written from that name through IdentToColor.
      if (!name.isEmpty()) IdentToColor(name.toStdU16String(), colour);
      storage_.WriteColor(path(key), colour);
      break;
    }
    case StoredKind::autoContinue:
      storage_.WriteInteger(path(key), w.autoContinueIndex());
      break;
    case StoredKind::visible:
      // isHidden stores the widget's own hidden flag, so a widget that is invisible only because
      // its window or parent is hidden still saves as visible.
      storage_.WriteBoolean(path(key), !part->isHidden());
      break;
    case StoredKind::position:
      storage_.WriteInteger(path(key), static_cast<TrackSlider*>(part)->position());
      break;
    case StoredKind::font:
      storage_.WriteFont(path(key),
                         fontRecordOf(*static_cast<ScrollLabel*>(part), w.logicalDpiY()));
      break;
  }
}

// sizeDetailsPanel runs even when the loop breaks early.
void WindowSettings::restoreProperties() {
  // A value that does not convert ends the restoring of those after it.
  for (const StoredProperty& p : kProperties)
    if (!restoreProperty(p.key, p.kind, p.part(window_))) break;
  // The details panel follows the restored fonts.
  window_.sizeDetailsPanel();
}

// Returns false only on rsInvalid. rsMissing leaves the part as it is and lets the loop go on.
bool WindowSettings::restoreProperty(const char16_t* key, StoredKind kind, QWidget* part) {
  PlayerWindow& w = window_;
  switch (kind) {
    case StoredKind::textColour: {
      auto* box = static_cast<ColourBox*>(part);
      TColor c = 0;
      const TReadStatus s = storage_.TryReadColor(path(key), c);
      std::u16string name;
      if (s == rsRead) {
        QColor colour;
        // A colour whose ident the box lists selects that entry; otherwise the raw colour is
        // tried. onTextColourChosen runs after any successful read, even when neither path
        // matched.
        if (ColorToIdent(c, name) && box->findStoredName(qText(name)) >= 0)
          box->setCurrentIndex(box->findStoredName(qText(name)));
        else if (colorToQColor(c, *box, colour))
          box->setSelected(colour);
        w.onTextColourChosen();
      }
      return s != rsInvalid;
    }
    case StoredKind::autoContinue: {
      int v = 0;
      const TReadStatus s = storage_.TryReadInteger(path(key), v);
      // The button has two images; any other index shows auto-continue off.
      if (s == rsRead) w.setAutoContinueIndex(v == 1 ? 1 : 0);
      return s != rsInvalid;
    }
    case StoredKind::visible: {
      bool on = false;
      const TReadStatus s = storage_.TryReadBoolean(path(key), on);
      if (s == rsRead) part->setVisible(on);
      return s != rsInvalid;
    }
    case StoredKind::position: {
      int v = 0;
      const TReadStatus s = storage_.TryReadInteger(path(key), v);
      // The position goes to the slider through setPosition, whatever range the slider has.
      if (s == rsRead) static_cast<TrackSlider*>(part)->setPosition(v);
      return s != rsInvalid;
    }
    case StoredKind::font: {
      auto* label = static_cast<ScrollLabel*>(part);
      const int dpi = w.logicalDpiY();
      // r starts as the label's current record, so TryReadFont overwrites only the fields it
      // reads.
      const TFontRecord was = fontRecordOf(*label, dpi);
      TFontRecord r = was;
      const TReadStatus s = storage_.TryReadFont(path(key), r);
      // The values read before a bad one still count.
      if (s != rsMissing) applyFontRecord(*label, was, r, dpi, *w.textColourBox());
      return s != rsInvalid;
    }
  }
  // A kind outside the switch counts as restored, so the loop goes on.
  return true;
}

}  // namespace varlo::player::ui
