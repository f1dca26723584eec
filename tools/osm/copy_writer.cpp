/*
 * Encodes rows for a binary COPY into one growing buffer. A caller starts a row with its field
 * count and then adds exactly that many fields, each written as a byte length followed by the
 * value. The add functions go through the put functions, which reserve space with extend and copy
 * the bytes in. Nothing here checks the field count against what is added.
 */
#include "copy_writer.h"

#include <algorithm>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the row encoding assumes a little-endian machine");

namespace velmora_osm
{

namespace
{

constexpr uint32_t ewkb_srid_flag = 0x20000000;
constexpr uint32_t ewkb_point = 1;
constexpr uint32_t ewkb_linestring = 2;
constexpr uint32_t wgs84 = 4326;
// Byte-order mark, type word and SRID, 9 bytes in all.
constexpr size_t ewkb_header_bytes = 1 + 4 + 4;

uint64_t double_bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// The length is given explicitly because the text contains zero bytes, at which a plain C string
// would end.
const std::string &CopyRows::header()
{
    // Signature, flags, length of the header extension.
    static const std::string text("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19);
    return text;
}

// A field count of -1 where the next row's count would stand.
const std::string &CopyRows::trailer()
{
    static const std::string text("\377\377", 2);
    return text;
}

// At least doubles, so repeated small appends stay cheap; the first 2-byte request allocates 4098.
// Pointers obtained from extend earlier are stale afterwards.
void CopyRows::grow(size_t bytes)
{
    size_t capacity = std::max(2 * capacity_, size_ + bytes + 4096);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0)
        std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
}

// Network byte order (COPY's) and little endian (the EWKB's) on this
// little-endian machine, written whole rather than byte by byte.
void CopyRows::put_be16(uint16_t value)
{
    value = __builtin_bswap16(value);
    std::memcpy(extend(2), &value, 2);
}

void CopyRows::put_be32(uint32_t value)
{
    value = __builtin_bswap32(value);
    std::memcpy(extend(4), &value, 4);
}

void CopyRows::put_be64(uint64_t value)
{
    value = __builtin_bswap64(value);
    std::memcpy(extend(8), &value, 8);
}

void CopyRows::put_le32(uint32_t value)
{
    std::memcpy(extend(4), &value, 4);
}

void CopyRows::put_le_double(double value)
{
    std::memcpy(extend(8), &value, 8);
}

void CopyRows::start_row(int fields)
{
    put_be16(static_cast<uint16_t>(fields));
}

void CopyRows::add_int4(int32_t value)
{
    put_be32(4);
    put_be32(static_cast<uint32_t>(value));
}

void CopyRows::add_int8(int64_t value)
{
    put_be32(8);
    put_be64(static_cast<uint64_t>(value));
}

void CopyRows::add_double(double value)
{
    put_be32(8);
    put_be64(double_bits(value));
}

// Length -1, with no value bytes after it.
void CopyRows::add_null()
{
    put_be32(0xffffffff);
}

// Size 0 writes an empty string, which is distinct from null.
void CopyRows::add_text(const char *text, size_t size)
{
    put_be32(static_cast<uint32_t>(size));
    if (size > 0)
        std::memcpy(extend(size), text, size);
}

// Longitude goes first, as x; the field is 9 + 16 = 25 bytes.
void CopyRows::add_point(osmium::Location location)
{
    put_be32(ewkb_header_bytes + 16);
    *extend(1) = 1;  // little endian
    put_le32(ewkb_point | ewkb_srid_flag);
    put_le32(wgs84);
    put_le_double(location.lon());
    put_le_double(location.lat());
}

// The length precedes the data, so it is computed up front: two points take 9 + 4 + 32 = 45 bytes.
void CopyRows::add_linestring(const osmium::Location *points, size_t count)
{
    put_be32(static_cast<uint32_t>(ewkb_header_bytes + 4 + 16 * count));
    *extend(1) = 1;
    put_le32(ewkb_linestring | ewkb_srid_flag);
    put_le32(wgs84);
    put_le32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        put_le_double(points[i].lon());
        put_le_double(points[i].lat());
    }
}

}  // namespace velmora_osm
