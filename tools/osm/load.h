// One load: checks the database, reads the file, builds the network and
// its restrictions, and writes the tables in one transaction, then prints
// the summary.
#pragma once

#include "options.h"

namespace velmora_osm
{

// Throws LoadError (or std::bad_alloc) when the load fails; the
// transaction is then not committed.  An interrupt ends the load with
// LoadError("interrupted").
void load(const Options &options);

}  // namespace velmora_osm
