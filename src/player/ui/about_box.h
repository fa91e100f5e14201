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

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  // appFolder holds "readme.html"; empty means the executable's folder.
  explicit AboutBox(QWidget* parent = nullptr, const QString& appFolder = QString());
  ~AboutBox() override;

  // The program's version, four numbers "%d.%d.%d.%d".
  QString versionText() const;

  const QLabel* versionCaption() const { return versionCaption_; }
  const QLabel* versionLabel() const { return versionLabel_; }
  const QTextBrowser* readMeView() const { return readMeView_; }

 private:
  void showVersionAndReadMe();

  QWidget* header_ = nullptr;
  QLabel* picture_ = nullptr;
  QWidget* versionBar_ = nullptr;
  QLabel* versionCaption_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QTextBrowser* readMeView_ = nullptr;
  QString appFolder_;
};

// The version text of a file version's two 32-bit halves, as a version
// resource keeps them: major.minor from ms, release.build from ls.
QString formatFileVersion(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);

// The one About box of the running program, or null before it exists.
extern AboutBox* About;

}  // namespace varlo::player::ui
