// The About box: the program's version and the read-me that lies beside the
// executable. Created once at start-up; the player window shows it modally.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QTextBrowser;
class QWidget;

namespace varlo::player::ui {

class TAbout : public QDialog {
  Q_OBJECT
 public:
  // appFolder holds "readme.html"; empty means the executable's folder.
  explicit TAbout(QWidget* parent = nullptr, const QString& appFolder = QString());
  ~TAbout() override;

  void FormCreate(QObject* sender);
  // The program's version, four numbers "%d.%d.%d.%d".
  QString getVersion() const;

  QWidget* Panel1 = nullptr;
  QLabel* Image1 = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Version = nullptr;
  QTextBrowser* WebBrowser1 = nullptr;

 private:
  QString appFolder_;
};

// The version text of a file version's two 32-bit halves, as a version
// resource keeps them: major.minor from ms, release.build from ls.
QString FormatFileVersion(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);

// The one About box of the running program, or null before it exists.
extern TAbout* About;

}  // namespace varlo::player::ui
