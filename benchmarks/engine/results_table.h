/*
 * results_table.h
 *
 * Collects the benchmark runs as they are reported and, after the run,
 * prints the summary: build, search (= build+search - build) and both, for
 * the engine and the peer, their ratio, and peak heap bytes per input edge.
 */
#ifndef VELMORA_RESULTS_TABLE_H
#define VELMORA_RESULTS_TABLE_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

/* Case names: "<side>/build" and "<side>/build+search". */
/* The aggregate that the benchmark adds next to mean, median and stddev. */
extern const char *const kFastestStatistic;
extern const char *const kBuildCase;
extern const char *const kWholeCase;

class ResultsTable : public benchmark::ConsoleReporter
{
public:
    explicit ResultsTable(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override;

    /* Median and fastest wall time of a case in milliseconds; NaN when it did not run. */
    double median_ms(const std::string &name) const;
    double fastest_ms(const std::string &name) const;

    /* Peak heap bytes of one call of a case, measured before the timing. */
    void set_peak_bytes(const std::string &name, long long bytes);
    long long peak_bytes(const std::string &name) const;

    void print_summary(FILE *out, size_t edge_count) const;

private:
    std::map<std::string, double> median_ms_;
    std::map<std::string, double> fastest_ms_;
    std::map<std::string, long long> peak_bytes_;
};

#endif /* VELMORA_RESULTS_TABLE_H */
