// The command line of velmora-osm.
#pragma once

#include <string>

namespace velmora_osm
{

enum class Mode
{
    car,
    bicycle,
    foot
};

// How --node-cache keeps node locations in its file.
enum class NodeCache
{
    sparse,  // (id, location) pairs: disk follows the number of nodes
    dense    // an array indexed by node id: disk follows the largest id
};

struct Options
{
    std::string input_file;
    std::string dsn;  // empty: libpq's environment defaults
    std::string prefix = "osm";
    std::string schema;      // empty: the first schema of search_path
    std::string node_cache;  // empty: node locations in memory
    NodeCache node_cache_type = NodeCache::sparse;
    Mode mode = Mode::car;
    bool replace = false;
    bool geometry = false;
    bool verbose = false;
};

// Parses argv.  Prints --help or --version and exits 0, or prints the
// problem and the usage line and exits 2.
Options parse_options(int argc, char *argv[]);

}  // namespace velmora_osm
