/*
 * Reports how far the reading pass has come, sending each update either to osmium's bar or, at
 * intervals, to a plain line on standard error.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace velmora_osm
{

namespace
{
constexpr std::chrono::seconds line_interval{5};
}

bool stderr_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

ReadProgress::ReadProgress(size_t file_size, bool terminal)
    : file_size_(file_size),
      terminal_(terminal),
      bar_(file_size, terminal),
      next_line_(std::chrono::steady_clock::now() + line_interval)
{
}

void ReadProgress::update(size_t offset)
{
    if (terminal_)
    {
        bar_.update(offset);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    // The first line waits a full interval too, so a read shorter than that prints none.
    if (now < next_line_)
        return;
    next_line_ = now + line_interval;
    // A file size of 0 is reported as 0% instead of dividing by it.
    std::fprintf(stderr, "velmora-osm: read %.1f of %.1f MB (%d%%)\n", offset / 1e6, file_size_ / 1e6,
                 file_size_ ? static_cast<int>(100.0 * offset / file_size_) : 0);
}

void ReadProgress::done()
{
    bar_.done();
}

}  // namespace velmora_osm
