#include "file_reader.h"

#include "database.h"
#include "load_error.h"
#include "progress.h"
#include "restriction_reader.h"
#include "way_reader.h"

#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/dense_file_array.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/index/map/sparse_file_array.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace velmora_osm
{

namespace
{

using NodeId = osmium::unsigned_object_id_type;
using MemoryIndex = osmium::index::map::FlexMem<NodeId, osmium::Location>;
using DenseFileIndex = osmium::index::map::DenseFileArray<NodeId, osmium::Location>;
using SparseFileIndex = osmium::index::map::SparseFileArray<NodeId, osmium::Location>;

// One pass reads nodes, ways and relations: the node locations go into
// index, the routable ways keep theirs, and restriction relations (which
// come last in a sorted file) are resolved after the pass.
template <typename Index>
void read_with_index(const Options &options, const Profile &profile, Index &index, FileData *data)
{
    // Files edited by hand may use negative node ids; they get their own index.
    MemoryIndex negative_ids;
    osmium::handler::NodeLocationsForWays<Index, MemoryIndex> locations{index, negative_ids};
    locations.ignore_errors();  // a way's missing node cuts the way; counted there
    WayReader way_reader{profile, &data->ways, &data->counts};
    RestrictionReader restriction_reader{profile, &data->relations, &data->counts};

    osmium::io::Reader reader{options.input_file};
    ReadProgress progress{reader.file_size(), stderr_is_terminal()};
    while (osmium::memory::Buffer buffer = reader.read())
    {
        if (interrupted())
            throw LoadError("interrupted");
        progress.update(reader.offset());
        osmium::apply(buffer, locations, way_reader, restriction_reader);
    }
    reader.close();
    progress.done();
}

}  // namespace

void read_input(const Options &options, const Profile &profile, FileData *data)
{
    try
    {
        if (options.node_cache.empty())
        {
            MemoryIndex index;
            read_with_index(options, profile, index, data);
            return;
        }
        int fd = ::open(options.node_cache.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
        {
            throw LoadError("cannot create node cache " + options.node_cache + ": " + std::strerror(errno));
        }
        struct RemoveCache
        {
            int fd;
            const std::string &path;
            ~RemoveCache()
            {
                ::close(fd);
                ::unlink(path.c_str());
            }
        } remove_cache{fd, options.node_cache};
        if (options.node_cache_type == NodeCache::dense)
        {
            DenseFileIndex index{fd};
            read_with_index(options, profile, index, data);
        }
        else
        {
            // Appended in file order and sorted once before the first way.
            SparseFileIndex index{fd};
            read_with_index(options, profile, index, data);
        }
    }
    catch (const LoadError &)
    {
        throw;
    }
    catch (const std::bad_alloc &)
    {
        throw;
    }
    catch (const std::exception &e)
    {
        throw LoadError("cannot read " + options.input_file + ": " + e.what());
    }
}

}  // namespace velmora_osm
