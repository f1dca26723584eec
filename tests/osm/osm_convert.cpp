// Test helper: osm_convert IN OUT rewrites an OSM file in the format
// that OUT's suffix names (e.g. .osm.pbf), for the loader's input tests.
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: osm_convert IN OUT\n");
        return 2;
    }
    try
    {
        osmium::io::Reader reader{argv[1]};
        osmium::io::Writer writer{argv[2], osmium::io::overwrite::allow};
        while (osmium::memory::Buffer buffer = reader.read())
            writer(std::move(buffer));
        writer.close();
        reader.close();
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "osm_convert: %s\n", e.what());
        return 1;
    }
    return 0;
}
