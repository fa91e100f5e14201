#include "player/ui/form_storage.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <vector>

#include "player/settings_paths.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// A font far beyond the letter-size bar's range only makes the panel unusable.
constexpr int kMaxFontSize = 400;

QString qText(const std::u16string& s) { return QString::fromStdU16String(s); }

bool onScreen(int x, int y) { return QGuiApplication::screenAt(QPoint(x, y)) != nullptr; }

TFontRecord fontRecordOf(const TLabel& label, int dpi) {
  TFontRecord r;
  const QFont f = label.font();
  int size = f.pointSize();
  if (size <= 0 && f.pixelSize() > 0) size = std::max(1, f.pixelSize() * 72 / std::max(dpi, 1));
  r.Charset = DEFAULT_CHARSET;
  r.Color = QColorToColor(label.FontColor());
  r.Size = size;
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

void applyFontRecord(TLabel& label, const TFontRecord& was, const TFontRecord& r, int dpi,
                     const TColorBox& names) {
  QFont f = label.font();
  if (!r.Name.empty() && r.Name != was.Name) f.setFamily(qText(r.Name));
  f.setBold(r.Style.Contains(fsBold));
  f.setItalic(r.Style.Contains(fsItalic));
  f.setUnderline(r.Style.Contains(fsUnderline));
  f.setStrikeOut(r.Style.Contains(fsStrikeOut));
  if (r.Pitch != was.Pitch) f.setFixedPitch(r.Pitch == fpFixed);
  // Size comes after Height in the file, so it has the last word.
  int size = was.Size;
  if (r.Size != was.Size)
    size = r.Size;
  else if (r.Height != was.Height && r.Height < 0)
    size = static_cast<int>(static_cast<long long>(-r.Height) * 72 / std::max(dpi, 1));
  f.setPointSize(std::clamp(size, 1, kMaxFontSize));
  label.setFont(f);
  QColor colour;
  if (r.Color != was.Color && ColorToQColor(r.Color, names, colour)) label.SetFontColor(colour);
}

}  // namespace

bool ColorToQColor(TColor color, const TColorBox& names, QColor& out) {
  std::u16string name;
  if (ColorToIdent(color, name)) {
    const int i = names.findText(qText(name));
    if (i >= 0) {
      out = names.itemData(i).value<QColor>();
      return true;
    }
  }
  if ((color & 0xFF000000) != 0) return false;
  out = QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return true;
}

TColor QColorToColor(const QColor& color) {
  const QColor c = color.toRgb();
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

TFormStorage::TFormStorage(TfrmMP3Player& window, TSettingsStorage& storage)
    : window_(window), storage_(storage) {}

std::u16string TFormStorage::path(const std::u16string& key) const {
  return JoinPath(ExpandStoragePath(kFormStoragePath, kFormName), key);
}

void TFormStorage::SaveFormPlacement() {
  saved_ = true;
  TSettingsUpdate update(storage_);
  storage_.WriteInteger(path(u"FormVersion"), 0);
  savePlacement();
  saveProperties();
}

void TFormStorage::RestoreFormPlacement() {
  if (restored_) return;
  restored_ = true;
  TSettingsUpdate update(storage_);
  if (storage_.ReadInteger(path(u"FormVersion"), 0) < 0) return;
  restorePlacement();
  window_.FormStorage1AfterRestorePlacement();
  restoreProperties();
}

void TFormStorage::savePlacement() {
  const Qt::WindowStates state = window_.windowState();
  const int showCmd = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
  // Restore to maximised after a minimised close.
  const int flags = (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized) ? 2 : 0;
  QRect normal = window_.normalGeometry();
  if (normal.isEmpty()) normal = window_.geometry();
  storage_.WriteInteger(path(u"ShowCmd"), showCmd);
  storage_.WriteInteger(path(u"Flags"), flags);
  storage_.WriteInteger(path(u"PixelsPerInch"), window_.logicalDpiY());
  storage_.WriteFourIntegers(path(u"MinMaxPos"), {-1, -1, -1, -1});
  storage_.WriteFourIntegers(path(u"NormPos"),
                             {normal.left(), normal.top(), normal.left() + normal.width(),
                              normal.top() + normal.height()});
}

void TFormStorage::restorePlacement() {
  const int flags = storage_.ReadInteger(path(u"Flags"), 0);
  TFourIntegers minMax{}, norm{};
  const bool hasMinMax = storage_.TryReadFourIntegers(path(u"MinMaxPos"), minMax) == rsRead;
  const bool hasNorm = storage_.TryReadFourIntegers(path(u"NormPos"), norm) == rsRead;
  if (hasMinMax || hasNorm) {
    const int dpi = window_.logicalDpiY();
    // A placement from another screen density would come out at the wrong size.
    if (hasNorm && storage_.ReadInteger(path(u"PixelsPerInch"), dpi) == dpi && norm[0] < norm[2] &&
        norm[1] < norm[3] && onScreen(norm[0], norm[1]) && onScreen(norm[2] - 1, norm[3] - 1))
      window_.setGeometry(QRect(QPoint(norm[0], norm[1]), QPoint(norm[2] - 1, norm[3] - 1)));
  }
  const Qt::WindowStates state = window_.windowState();
  const int current = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
  Qt::WindowStates next = state & ~(Qt::WindowMinimized | Qt::WindowMaximized);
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
  if (next != state) window_.setWindowState(next);
}

void TFormStorage::saveProperties() {
  TfrmMP3Player& w = window_;
  const int dpi = w.logicalDpiY();
  TColor colour = QColorToColor(w.ColorBox1->Selected());
  const QString name = w.ColorBox1->SelectedName();
  if (!name.isEmpty()) IdentToColor(name.toStdU16String(), colour);
  storage_.WriteColor(path(u"ColorBox1_Selected"), colour);
  storage_.WriteInteger(path(u"btnAutoContinue_ImageIndex"), w.AutoContinueIndex());
  storage_.WriteBoolean(path(u"Panel1_Visible"), !w.Panel1->isHidden());
  storage_.WriteBoolean(path(u"Panel2_Visible"), !w.Panel2->isHidden());
  storage_.WriteBoolean(path(u"cxGrid1_Visible"), !w.cxGrid1->isHidden());
  storage_.WriteInteger(path(u"TrackBar1_Position"), w.TrackBar1->Position());
  storage_.WriteInteger(path(u"TrackBar2_Position"), w.TrackBar2->Position());
  storage_.WriteInteger(path(u"TrackBar3_Position"), w.TrackBar3->Position());
  storage_.WriteInteger(path(u"TrackBar4_Position"), w.TrackBar4->Position());
  storage_.WriteFont(path(u"LabelPropertiesForm_Font"), fontRecordOf(*w.LabelPropertiesForm, dpi));
  storage_.WriteFont(path(u"LabelPropertiesFormValues_Font"),
                     fontRecordOf(*w.LabelPropertiesFormValues, dpi));
  storage_.WriteBoolean(path(u"ColorBox1_Visible"), !w.ColorBox1->isHidden());
  storage_.WriteBoolean(path(u"Image2_Visible"), !w.Image2->isHidden());
  storage_.WriteBoolean(path(u"Image4_Visible"), !w.Image4->isHidden());
  storage_.WriteBoolean(path(u"TrackBar3_Visible"), !w.TrackBar3->isHidden());
}

void TFormStorage::restoreProperties() {
  TfrmMP3Player& w = window_;
  const int dpi = w.logicalDpiY();
  // Each step answers false when its value does not convert.
  auto visible = [this](const char16_t* key, QWidget* control) {
    return [this, key, control] {
      bool on = false;
      const TReadStatus s = storage_.TryReadBoolean(path(key), on);
      if (s == rsRead) control->setVisible(on);
      return s != rsInvalid;
    };
  };
  auto position = [this](const char16_t* key, TTrackBar* bar) {
    return [this, key, bar] {
      int v = 0;
      const TReadStatus s = storage_.TryReadInteger(path(key), v);
      if (s == rsRead) bar->SetPosition(v);
      return s != rsInvalid;
    };
  };
  auto font = [this, &w, dpi](const char16_t* key, TLabel* label) {
    return [this, &w, dpi, key, label] {
      const TFontRecord was = fontRecordOf(*label, dpi);
      TFontRecord r = was;
      const TReadStatus s = storage_.TryReadFont(path(key), r);
      // The values read before a bad one still count.
      if (s != rsMissing) applyFontRecord(*label, was, r, dpi, *w.ColorBox1);
      return s != rsInvalid;
    };
  };
  const std::vector<std::function<bool()>> steps = {
      [this, &w] {
        TColor c = 0;
        const TReadStatus s = storage_.TryReadColor(path(u"ColorBox1_Selected"), c);
        std::u16string name;
        if (s == rsRead) {
          QColor colour;
          if (ColorToIdent(c, name) && w.ColorBox1->findText(qText(name)) >= 0)
            w.ColorBox1->setCurrentIndex(w.ColorBox1->findText(qText(name)));
          else if (ColorToQColor(c, *w.ColorBox1, colour))
            w.ColorBox1->SetSelected(colour);
          w.ColorBox1Click();
        }
        return s != rsInvalid;
      },
      [this, &w] {
        int v = 0;
        const TReadStatus s = storage_.TryReadInteger(path(u"btnAutoContinue_ImageIndex"), v);
        // The button has two images; any other index shows auto-continue off.
        if (s == rsRead) w.SetAutoContinueIndex(v == 1 ? 1 : 0);
        return s != rsInvalid;
      },
      visible(u"Panel1_Visible", w.Panel1),
      visible(u"Panel2_Visible", w.Panel2),
      visible(u"cxGrid1_Visible", w.cxGrid1),
      position(u"TrackBar1_Position", w.TrackBar1),
      position(u"TrackBar2_Position", w.TrackBar2),
      position(u"TrackBar3_Position", w.TrackBar3),
      position(u"TrackBar4_Position", w.TrackBar4),
      font(u"LabelPropertiesForm_Font", w.LabelPropertiesForm),
      font(u"LabelPropertiesFormValues_Font", w.LabelPropertiesFormValues),
      visible(u"ColorBox1_Visible", w.ColorBox1),
      visible(u"Image2_Visible", w.Image2),
      visible(u"Image4_Visible", w.Image4),
      visible(u"TrackBar3_Visible", w.TrackBar3),
  };
  for (const auto& step : steps)
    if (!step()) break;
  // The details panel follows the restored fonts.
  w.SizeDetailsPanel();
}

}  // namespace varlo::player::ui
