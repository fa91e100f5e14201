#include "player/credit_rows.h"

#include <cmath>

namespace varlo::player {

int WholeRowsTop(int textTop, double firstRow, double pitch, int rowCount, int areaTop) {
  if (pitch < 1 || rowCount <= 0) return textTop;
  const double cut = areaTop - textTop - firstRow;
  if (cut <= 0) return textTop;
  const double row = std::floor(cut / pitch);
  if (row >= rowCount) return textTop;
  // Rows are drawn at whole pixels, so their edges are measured the same way.
  const long rowTop = textTop + std::lround(firstRow + row * pitch);
  const long rowBottom = textTop + std::lround(firstRow + (row + 1) * pitch);
  if (rowTop >= areaTop) return textTop;
  const long hidden = areaTop - rowTop;
  const long shown = rowBottom - areaTop;
  return static_cast<int>(shown * 2 >= rowBottom - rowTop ? textTop + hidden : textTop - shown);
}

}  // namespace varlo::player
