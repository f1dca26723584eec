#include "copy_writer.h"

#include <algorithm>
#include <cstring>

namespace velmora_osm {

namespace {

constexpr uint32_t ewkb_srid_flag = 0x20000000;
constexpr uint32_t ewkb_point = 1;
constexpr uint32_t ewkb_linestring = 2;
constexpr uint32_t wgs84 = 4326;
constexpr size_t ewkb_header_bytes = 1 + 4 + 4;

uint64_t double_bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

const std::string& CopyRows::header() {
    // Signature, flags, length of the header extension.
    static const std::string text("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19);
    return text;
}

const std::string& CopyRows::trailer() {
    static const std::string text("\377\377", 2);
    return text;
}

char* CopyRows::extend(size_t bytes) {
    if (size_ + bytes > capacity_) {
        size_t capacity = std::max(2 * capacity_, size_ + bytes + 4096);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    char* at = data_.get() + size_;
    size_ += bytes;
    return at;
}

void CopyRows::put_be(uint64_t value, int bytes) {
    char* at = extend(bytes);
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

void CopyRows::put_le(uint64_t value, int bytes) {
    char* at = extend(bytes);
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>(value >> (8 * i));
}

void CopyRows::start_row(int fields) { put_be(static_cast<uint16_t>(fields), 2); }

void CopyRows::add_int4(int32_t value) {
    put_be(4, 4);
    put_be(static_cast<uint32_t>(value), 4);
}

void CopyRows::add_int8(int64_t value) {
    put_be(8, 4);
    put_be(static_cast<uint64_t>(value), 8);
}

void CopyRows::add_double(double value) {
    put_be(8, 4);
    put_be(double_bits(value), 8);
}

void CopyRows::add_null() { put_be(0xffffffff, 4); }

void CopyRows::add_text(const char* text, size_t size) {
    put_be(size, 4);
    if (size > 0) std::memcpy(extend(size), text, size);
}

void CopyRows::add_point(osmium::Location location) {
    put_be(ewkb_header_bytes + 16, 4);
    put_le(1, 1);  // little endian
    put_le(ewkb_point | ewkb_srid_flag, 4);
    put_le(wgs84, 4);
    put_le(double_bits(location.lon()), 8);
    put_le(double_bits(location.lat()), 8);
}

void CopyRows::add_linestring(const osmium::Location* points, size_t count) {
    put_be(ewkb_header_bytes + 4 + 16 * count, 4);
    put_le(1, 1);
    put_le(ewkb_linestring | ewkb_srid_flag, 4);
    put_le(wgs84, 4);
    put_le(static_cast<uint32_t>(count), 4);
    for (size_t i = 0; i < count; ++i) {
        put_le(double_bits(points[i].lon()), 8);
        put_le(double_bits(points[i].lat()), 8);
    }
}

}  // namespace velmora_osm
