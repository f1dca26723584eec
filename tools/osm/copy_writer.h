// Rows in the binary form of COPY ... FROM STDIN, built in a buffer that
// the database sends in large pieces.  Binary rows spare the server from
// parsing numbers, which is most of the cost of a text COPY.
#pragma once

#include <osmium/osm/location.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace velmora_osm
{

class CopyRows
{
public:
    // What a binary COPY stream starts and ends with.
    static const std::string &header();
    static const std::string &trailer();

    void start_row(int fields);
    void add_int4(int32_t value);
    void add_int8(int64_t value);
    void add_double(double value);
    void add_text(const char *text, size_t size);
    void add_null();
    // Geometries as EWKB with SRID 4326, PostGIS's binary form.
    void add_point(osmium::Location location);
    void add_linestring(const osmium::Location *points, size_t count);

    const char *data() const { return data_.get(); }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    // Room for bytes more; returns where they go.
    char *extend(size_t bytes)
    {
        if (size_ + bytes > capacity_)
            grow(bytes);
        char *at = data_.get() + size_;
        size_ += bytes;
        return at;
    }
    void grow(size_t bytes);
    void put_be16(uint16_t value);
    void put_be32(uint32_t value);
    void put_be64(uint64_t value);
    void put_le32(uint32_t value);
    void put_le_double(double value);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace velmora_osm
