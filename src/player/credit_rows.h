// Where the credits come to rest: a roll that stops between two rows would
// leave a strip of a row at the top of the scroll area.
#pragma once

namespace varlo::player {

// The text's top at which no row is cut by the scroll area's top edge. The
// text's rows start at textTop + firstRow + k * pitch (rounded to whole
// pixels, k from 0 to rowCount - 1). The cut row moves down to show whole when
// at least half of it shows, else up out of sight, so the text never moves
// more than half a row. textTop unchanged when no row is cut.
int WholeRowsTop(int textTop, double firstRow, double pitch, int rowCount, int areaTop);

}  // namespace varlo::player
