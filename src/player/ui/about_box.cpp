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

TAbout* About = nullptr;

namespace {

QFont versionFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(20);
  return font;
}

}  // namespace

QString FormatFileVersion(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(fileVersionMS >> 16)
      .arg(fileVersionMS & 0xFFFF)
      .arg(fileVersionLS >> 16)
      .arg(fileVersionLS & 0xFFFF);
}

TAbout::TAbout(QWidget* parent, const QString& appFolder)
    : QDialog(parent),
      appFolder_(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(tr("About VarloPlayer"));
  resize(520, 420);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(65);
  Panel1->setAutoFillBackground(true);
  Panel1->setBackgroundRole(QPalette::Base);
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  Image1 = new QLabel(Panel1);
  Image1->setFixedSize(81, 65);
  Image1->setScaledContents(true);
  Image1->setPixmap(ProgramPicture(65));
  top->addWidget(Image1);

  Panel2 = new QWidget(Panel1);
  Panel2->setAutoFillBackground(true);
  Panel2->setBackgroundRole(QPalette::Light);
  auto* caption = new QHBoxLayout(Panel2);
  caption->setContentsMargins(15, 15, 0, 0);
  caption->setSpacing(0);
  Label1 = new QLabel(tr("Version"), Panel2);
  Label1->setFixedWidth(105);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setFont(versionFont());
  Version = new QLabel(Panel2);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setAlignment(Qt::AlignCenter);
  Version->setFont(versionFont());
  caption->addWidget(Label1);
  caption->addWidget(Version, 1);
  top->addWidget(Panel2, 1);
  root->addWidget(Panel1);

  WebBrowser1 = new QTextBrowser(this);
  // Only the read-me itself: links are not followed anywhere.
  WebBrowser1->setOpenLinks(false);
  WebBrowser1->setOpenExternalLinks(false);
  root->addWidget(WebBrowser1, 1);

  FormCreate(this);
  About = this;
}

TAbout::~TAbout() {
  if (About == this) About = nullptr;
}

void TAbout::FormCreate(QObject*) {
  Version->setText(getVersion());
  // Beside the program, else where an installed program's documents lie.
  const QDir folder(appFolder_);
  for (const QString& name :
       {QStringLiteral("readme.html"), QStringLiteral("../share/doc/varlo-player/readme.html")}) {
    const QString path = folder.filePath(name);
    if (!QFileInfo(path).isFile()) continue;
    // A file URL keeps spaces and "#" in the folder's name part of the path.
    WebBrowser1->setSource(QUrl::fromLocalFile(QDir::cleanPath(path)));
    break;
  }
}

QString TAbout::getVersion() const {
  return FormatFileVersion((VARLO_VERSION_MAJOR << 16) | VARLO_VERSION_MINOR,
                           (VARLO_VERSION_PATCH << 16) | VARLO_VERSION_TWEAK);
}

}  // namespace varlo::player::ui
