/*
 * Builds the About dialog as a header strip above a read-me view. The header holds the program
 * picture and a bar with the version. The constructor fills both through showVersionAndReadMe(),
 * then publishes itself in the global About pointer. The destructor clears that pointer only while
 * it still names this box.
 */
#include "about_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "player/ui/design_assets.h"
#include "varlo_version.h"

namespace varlo::player::ui {

AboutBox* About = nullptr;

namespace {

QFont versionFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(20);
  return font;
}

}  // namespace

QString formatFileVersion(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(fileVersionMS >> 16)
      .arg(fileVersionMS & 0xFFFF)
      .arg(fileVersionLS >> 16)
      .arg(fileVersionLS & 0xFFFF);
}

AboutBox::AboutBox(QWidget* parent, const QString& appFolder)
    : QDialog(parent),
      appFolder_(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(tr("About VarloPlayer"));
  resize(520, 420);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  header_ = new QWidget(this);
  // The header's height matches the picture's 65 pixels. The two background roles set the picture
  // side apart from the version bar.
  header_->setFixedHeight(65);
  header_->setAutoFillBackground(true);
  header_->setBackgroundRole(QPalette::Base);
  auto* top = new QHBoxLayout(header_);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  picture_ = new QLabel(header_);
  // Scaled contents stretch the 65-pixel picture to fill the 81 by 65 label.
  picture_->setFixedSize(81, 65);
  picture_->setScaledContents(true);
  picture_->setPixmap(programPicture(65));
  top->addWidget(picture_);

  versionBar_ = new QWidget(header_);
  versionBar_->setAutoFillBackground(true);
  versionBar_->setBackgroundRole(QPalette::Light);
  auto* caption = new QHBoxLayout(versionBar_);
  // The left and top margins of 15 push the caption and version away from the picture and the
  // header's top edge.
  caption->setContentsMargins(15, 15, 0, 0);
  caption->setSpacing(0);
  versionCaption_ = new QLabel(tr("Version"), versionBar_);
  versionCaption_->setFixedWidth(105);
  versionCaption_->setAlignment(Qt::AlignCenter);
  versionCaption_->setFont(versionFont());
  versionLabel_ = new QLabel(versionBar_);
  versionLabel_->setObjectName(QStringLiteral("Version"));
  versionLabel_->setAlignment(Qt::AlignCenter);
  versionLabel_->setFont(versionFont());
  caption->addWidget(versionCaption_);
  caption->addWidget(versionLabel_, 1);
  top->addWidget(versionBar_, 1);
  root->addWidget(header_);

  readMeView_ = new QTextBrowser(this);
  // Only the read-me itself: links are not followed anywhere.
  readMeView_->setOpenLinks(false);
  readMeView_->setOpenExternalLinks(false);
  root->addWidget(readMeView_, 1);

  showVersionAndReadMe();
  About = this;
}

AboutBox::~AboutBox() {
  // A later box may have replaced the pointer, and that one must stay published.
  if (About == this) About = nullptr;
}

void AboutBox::showVersionAndReadMe() {
  versionLabel_->setText(versionText());
  // Beside the program, else where an installed program's documents lie.
  const QDir folder(appFolder_);
  // The first candidate that is a regular file wins. When none is, the view stays empty.
  for (const QString& name :
       {QStringLiteral("readme.html"), QStringLiteral("../share/doc/varlo-player/readme.html")}) {
    // For a program in /usr/bin the second name resolves, after cleanPath, to
    // /usr/share/doc/varlo-player/readme.html.
    const QString path = folder.filePath(name);
    if (!QFileInfo(path).isFile()) continue;
    // A file URL keeps spaces and "#" in the folder's name part of the path.
    readMeView_->setSource(QUrl::fromLocalFile(QDir::cleanPath(path)));
    break;
  }
}

QString AboutBox::versionText() const {
  // The major and minor numbers are packed into the high half, the patch and tweak numbers into
  // the low half, as formatFileVersion unpacks them.
  return formatFileVersion((VARLO_VERSION_MAJOR << 16) | VARLO_VERSION_MINOR,
                           (VARLO_VERSION_PATCH << 16) | VARLO_VERSION_TWEAK);
}

}  // namespace varlo::player::ui
