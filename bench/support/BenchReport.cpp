/*
 * Collects a benchmark program's results. ReportRuns records a time per iteration for each
 * function name, after Google Benchmark's console output has been printed. Each figure, atMost,
 * atLeast, stallVsIdle or check call appends one formatted row through add. finish, called last,
 * prints the rows in the order they were added and turns the number of missed rows into the exit
 * status.
 */
#include "bench/support/BenchReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
std::string formatted(double value, const std::string &unit) {
    char text[64];
    // Values of 100 or more lose their decimals and smaller ones keep two: 123.4 with "ms" gives
    // "123 ms", and 12.3456 gives "12.35 ms".
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f %s" : "%.2f %s", value, unit.c_str());
    return text;
}
} // namespace

BenchReport::BenchReport(std::string program)
    : m_program(std::move(program)) {}

void BenchReport::ReportRuns(const std::vector<Run> &runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        if (run.error_occurred)
            continue;
        // Runs are keyed by function name alone, so a median overwrites whatever was stored, while
        // of several iteration runs only the first is kept.
        const std::string name = run.run_name.function_name;
        // The adjusted time is in the run's own unit. Dividing by that unit's multiplier gives
        // seconds, and multiplying by 1e9 gives nanoseconds: 2.5 ms becomes 2.5 / 1e3 * 1e9 =
        // 2.5e6 ns.
        const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        // With repetitions the median stands for the run; without, the single run does.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_nanoseconds[name] = ns;
        else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !m_nanoseconds.count(name))
            m_nanoseconds[name] = ns;
    }
}

double BenchReport::nanoseconds(const std::string &name) const {
    const auto found = m_nanoseconds.find(name);
    return found == m_nanoseconds.end() ? 0.0 : found->second;
}

void BenchReport::add(const std::string &name, std::string value, std::string target, bool missed) {
    m_rows.push_back({name, std::move(value), std::move(target), missed});
}

void BenchReport::figure(const std::string &name, double value, const std::string &unit) {
    add(name, formatted(value, unit), "", false);
}

void BenchReport::atMost(const std::string &name, double value, const std::string &unit, double target) {
    // Missed unless the value is above zero and within the target, so the 0 that nanoseconds
    // returns for a run that never happened misses too.
    add(name, formatted(value, unit), "<= " + formatted(target, unit), !(value > 0 && value <= target));
}

void BenchReport::atLeast(const std::string &name, double value, const std::string &unit, double target) {
    // Because the test is negated, a NaN value, which fails every comparison, counts as missed.
    add(name, formatted(value, unit), ">= " + formatted(target, unit), !(value >= target));
}

void BenchReport::stallVsIdle(const std::string &name, double stallMs, double idleMs) {
    // With an idle gap of 8 ms the target is 58 ms, so a stall of 60 ms misses and one of 40 ms
    // passes. Either figure at zero misses.
    const double target = idleMs + StallBudgetMs;
    add(name, formatted(stallMs, "ms"), "<= " + formatted(target, "ms"),
        !(stallMs > 0 && idleMs > 0 && stallMs <= target));
}

void BenchReport::check(const std::string &name, bool holds) {
    add(name, holds ? "right" : "WRONG", "right", !holds);
}

int BenchReport::finish() {
    int missed = 0;
    std::FILE *table = nullptr;
    // The table is opened only when the variable names a non-empty path. If the file cannot be
    // opened, table stays null and only the console gets the summary.
    if (const char *path = std::getenv("VENORA_BENCH_TABLE"); path && *path)
        table = std::fopen(path, "a");
    std::printf("\n%-44s %16s %16s  %s\n", m_program.c_str(), "value", "target", "");
    for (const Row &row : m_rows) {
        // Rows without a target get no verdict and, since figure passes false, never count as
        // missed.
        const char *verdict = row.target.empty() ? "" : row.missed ? "MISSED" : "ok";
        std::printf("%-44s %16s %16s  %s\n", row.name.c_str(), row.value.c_str(), row.target.c_str(),
                    verdict);
        if (table)
            std::fprintf(table, "%s\t%s\t%s\t%s\t%s\n", m_program.c_str(), row.name.c_str(),
                         row.value.c_str(), row.target.c_str(), verdict);
        missed += row.missed ? 1 : 0;
    }
    if (table)
        std::fclose(table);
    if (missed)
        std::printf("%s: %d figure(s) missed their target\n", m_program.c_str(), missed);
    return missed ? 1 : 0;
}

double BenchReport::median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // values is a copy, so sorting leaves the caller's samples alone. For {4, 1, 3, 2}, index 2 of
    // the sorted values gives 3.
    return values.empty() ? -1 : values[values.size() / 2];
}
