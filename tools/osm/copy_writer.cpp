#include "copy_writer.h"

#include <charconv>
#include <cstring>

namespace velmora_osm {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr uint32_t ewkb_srid_flag = 0x20000000;
constexpr uint32_t ewkb_point = 1;
constexpr uint32_t ewkb_linestring = 2;
constexpr uint32_t wgs84 = 4326;

}  // namespace

void CopyRows::separate() {
    if (row_started_) data_ += '\t';
    row_started_ = true;
}

void CopyRows::add_int(int64_t value) {
    separate();
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    data_.append(digits, result.ptr);
}

void CopyRows::add_double(double value) {
    separate();
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    data_.append(digits, result.ptr);
}

void CopyRows::add_null() {
    separate();
    data_ += "\\N";
}

void CopyRows::add_text(const char* text, size_t size) {
    separate();
    for (size_t i = 0; i < size; ++i) {
        char c = text[i];
        switch (c) {
        case '\\': data_ += "\\\\"; break;
        case '\t': data_ += "\\t"; break;
        case '\n': data_ += "\\n"; break;
        case '\r': data_ += "\\r"; break;
        default: data_ += c;
        }
    }
}

void CopyRows::add_hex_uint32(uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) {  // little endian, as the leading 01 says
        uint8_t b = static_cast<uint8_t>(value >> (8 * byte));
        data_ += hex_digits[b >> 4];
        data_ += hex_digits[b & 15];
    }
}

void CopyRows::add_hex_double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int byte = 0; byte < 8; ++byte) {
        uint8_t b = static_cast<uint8_t>(bits >> (8 * byte));
        data_ += hex_digits[b >> 4];
        data_ += hex_digits[b & 15];
    }
}

void CopyRows::add_point(osmium::Location location) {
    separate();
    data_ += "01";
    add_hex_uint32(ewkb_point | ewkb_srid_flag);
    add_hex_uint32(wgs84);
    add_hex_double(location.lon());
    add_hex_double(location.lat());
}

void CopyRows::add_linestring(const osmium::Location* points, size_t count) {
    separate();
    data_ += "01";
    add_hex_uint32(ewkb_linestring | ewkb_srid_flag);
    add_hex_uint32(wgs84);
    add_hex_uint32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        add_hex_double(points[i].lon());
        add_hex_double(points[i].lat());
    }
}

void CopyRows::end_row() {
    data_ += '\n';
    row_started_ = false;
}

}  // namespace velmora_osm
