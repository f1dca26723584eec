// The error that ends a load: its message is printed as it stands.
#pragma once

#include <stdexcept>

namespace velmora_osm
{

class LoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velmora_osm
