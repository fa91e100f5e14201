/*
 * Folds text for search one UTF-16 unit at a time: ASCII letters are lowered directly, while other
 * code points have their surrogate pairs joined first, then drop combining marks, keep only the
 * first part of a canonical decomposition, and are case folded before being written back as one or
 * two units.
 */
#include "player/search_text.h"

namespace varlo::player {

QString SearchFolded(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    // ASCII holds no marks or decompositions, so only A to Z need changing.
    if (c < 0x80) {
      out += QChar(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      continue;
    }
    // A lone surrogate is not joined and goes through on its own.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      c = QChar::surrogateToUcs4(text[i].unicode(), text[++i].unicode());
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
      continue;
    // A letter with an accent made of one: its base letter.
    if (QChar::decompositionTag(c) == QChar::Canonical) {
      // The first part is the base letter: é (U+00E9) decomposes to e and U+0301, leaving e. That
      // first part may itself be a high surrogate.
      const QString parts = QChar::decomposition(c);
      if (!parts.isEmpty()) c = parts.at(0).isHighSurrogate() && parts.size() > 1
                                    ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                                    : parts.at(0).unicode();
    }
    c = QChar::toCaseFolded(c);
    // Folding can give a code point beyond the BMP, which needs a pair.
    if (QChar::requiresSurrogates(c)) {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace varlo::player
