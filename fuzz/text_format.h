/*
 * text_format.h
 *
 * printf-style formatting into a std::string, for the harness's reports.
 */
#ifndef FUZZ_TEXT_FORMAT_H
#define FUZZ_TEXT_FORMAT_H

#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string formatText(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

inline std::string formatText(const char *fmt, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

#endif /* FUZZ_TEXT_FORMAT_H */
