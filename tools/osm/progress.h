// Progress of the reading pass on standard error: osmium's progress bar
// on a terminal, otherwise a line every few seconds.
#pragma once

#include <osmium/util/progress_bar.hpp>

#include <chrono>
#include <cstddef>

namespace velmora_osm
{

class ReadProgress
{
public:
    ReadProgress(size_t file_size, bool terminal);
    void update(size_t offset);
    void done();

private:
    size_t file_size_;
    bool terminal_;
    osmium::ProgressBar bar_;
    std::chrono::steady_clock::time_point next_line_;
};

bool stderr_is_terminal();

}  // namespace velmora_osm
