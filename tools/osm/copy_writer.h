// Rows in the text form of COPY ... FROM STDIN, built in a buffer that
// the database sends in large pieces.
#pragma once

#include <osmium/osm/location.hpp>

#include <cstdint>
#include <string>

namespace velmora_osm {

class CopyRows {
public:
    void add_int(int64_t value);
    void add_double(double value);
    void add_text(const char* text, size_t size);
    void add_null();
    // A geometry as hex EWKB with SRID 4326, which PostGIS reads as text.
    void add_point(osmium::Location location);
    void add_linestring(const osmium::Location* points, size_t count);
    void end_row();

    const std::string& data() const { return data_; }
    void clear() { data_.clear(); }

private:
    void separate();
    void add_hex_uint32(uint32_t value);
    void add_hex_double(double value);

    std::string data_;
    bool row_started_ = false;
};

}  // namespace velmora_osm
