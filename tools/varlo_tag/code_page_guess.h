// Guesses the code page of a file's 8-bit tag text from its bytes: which
// script's reading gives plausible words. Only the scripts whose legacy code
// pages are told apart reliably are guessed (Hebrew 1255, Cyrillic 1251,
// Greek 1253, Arabic 1256); Latin text is recognised but never "repaired" on
// a guess, since every reader already shows it.
#pragma once

#include <string>
#include <vector>

#include "tags/text_codec.h"

namespace varlo::tools {

struct TCodePageGuess {
  bool Found = false;  // some text has bytes above 0x7F
  bool Latin = false;  // the best reading is Latin text
  tags::TCodePage CodePage = tags::TCodePage::cpWindows1252;
  double Confidence = 0;  // 0..1
  std::string Reason;     // a few words for the user
};

// Confidence at or above which a guess is acted on without --force.
inline constexpr double kStrongGuess = 0.6;

// texts: the raw 8-bit strings of one file. hints: code pages that the
// user's locale and the neighbouring files suggest, strongest first; a hint
// decides between readings that the bytes alone cannot tell apart.
TCodePageGuess GuessCodePage(const std::vector<std::string>& texts,
                             const std::vector<tags::TCodePage>& hints = {});

}  // namespace varlo::tools
