// Text as a search compares it: letter case folded, accents and the points
// written over and under Hebrew letters (niqqud, cantillation) left out, so
// that "cafe" finds "Café" and "שיר" finds "שִׁיר".
#pragma once

#include <QString>
#include <QStringView>

namespace varlo::player {

QString SearchFolded(QStringView text);

}  // namespace varlo::player
