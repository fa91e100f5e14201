// The catalogue in force when no catalogue file exists.
#pragma once

#include <vector>

#include "catalogue_table.h"

namespace varlo::player {

// The 57 default rows in ascending Order, RecId 1 to 57.
std::vector<TCatalogueRow> DefaultCatalogueRows();

}  // namespace varlo::player
