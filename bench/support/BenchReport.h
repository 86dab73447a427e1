#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints the benchmark runs as Google Benchmark does and keeps each run's time per iteration; then the
// program's summary: one row per figure, with its target where it has one. finish() prints the summary,
// appends it to the file named by $VENORA_BENCH_TABLE (tab-separated, for scripts/bench) and returns the
// program's exit status: non-zero when a target is missed or a check fails.
class BenchReport : public benchmark::ConsoleReporter {
public:
    explicit BenchReport(std::string program);

    void ReportRuns(const std::vector<Run> &runs) override;

    // Real time per iteration of the named run, in nanoseconds; 0 when it did not run.
    double nanoseconds(const std::string &name) const;

    // A figure with no target.
    void figure(const std::string &name, double value, const std::string &unit);
    // A figure that must stay at or below its target.
    void atMost(const std::string &name, double value, const std::string &unit, double target);
    // A figure that must reach its target.
    void atLeast(const std::string &name, double value, const std::string &unit, double target);
    // A check that must hold (a decode that must read the right text).
    void check(const std::string &name, bool holds);

    // How far a stall of the UI thread may reach beyond the worst gap of the event loop doing nothing: what
    // a user does not notice (three frames).
    static constexpr double StallBudgetMs = 50;
    // The second target of a stall figure: the stall within StallBudgetMs beyond the idle gap
    // (StallMeter::idleMs, measured in the same run). A ratio between two sizes sees work that grows; this
    // one sees a stall that is there at every size.
    void stallVsIdle(const std::string &name, double stallMs, double idleMs);

    int finish();

    // The middle value of the samples (the upper one of an even count); -1 for none.
    static double median(std::vector<double> values);

private:
    struct Row {
        std::string name;
        std::string value;
        std::string target;
        bool missed;
    };
    void add(const std::string &name, std::string value, std::string target, bool missed);

    std::string m_program;
    std::map<std::string, double> m_nanoseconds;
    std::vector<Row> m_rows;
};
