// SPDX-License-Identifier: GPL-3.0-or-later
// The targets of a benchmark program, checked on the figures of its own run:
// after the table, one line a target, "met" or "MISSED" with its name. A
// target whose benchmarks were not run (--benchmark_filter) says so. The
// program still ends with status 0: a target is a figure to reach, not a
// test.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

class Targets {
public:
    // Real time a iteration of a <= factor x that of b.
    Targets& time(std::string a, double factor, std::string b)
    {
        checks_.push_back({std::move(a), "", factor, std::move(b), 0});
        return *this;
    }
    // Counter `counter` of a <= limit.
    Targets& counter(std::string a, std::string counter, double limit)
    {
        checks_.push_back({std::move(a), std::move(counter), 0, "", limit});
        return *this;
    }

    // Runs the benchmarks the command line picks, then checks the targets.
    void run()
    {
        Figures figures(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                              : benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&figures);
        std::printf("targets (load %s):\n", loadAverage().c_str());
        for (const Check& c : checks_)
            report(c, figures.seen);
    }

private:
    struct Check {
        std::string a, counter;
        double factor;
        std::string b;
        double limit;
    };
    struct Seen {
        double seconds = 0;  // real time a iteration
        std::map<std::string, double> counters;
    };

    class Figures : public benchmark::ConsoleReporter {
    public:
        explicit Figures(OutputOptions options) : ConsoleReporter(options) {}
        std::map<std::string, Seen> seen;

    private:
        static double unitsPerSecond(benchmark::TimeUnit unit)
        {
            switch (unit) {
            case benchmark::kNanosecond: return 1e9;
            case benchmark::kMicrosecond: return 1e6;
            case benchmark::kMillisecond: return 1e3;
            case benchmark::kSecond: return 1;
            }
            return 1e9;
        }
        std::set<std::string> medians_;

    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            // With repetitions, the median of them stands for the benchmark.
            for (const Run& r : runs) {
                bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
                if (r.error_occurred || (r.run_type != Run::RT_Iteration && !median) || r.iterations == 0)
                    continue;
                std::string name = median ? r.run_name.str() : r.benchmark_name();
                if (!median && medians_.count(name))
                    continue;
                if (median)
                    medians_.insert(name);
                Seen& s = seen[name];
                s.seconds = median ? r.GetAdjustedRealTime() / unitsPerSecond(r.time_unit)
                                   : r.real_accumulated_time / static_cast<double>(r.iterations);
                for (const auto& [counter, value] : r.counters)
                    s.counters[counter] = value.value;
            }
        }
    };

    static std::string loadAverage()
    {
        double load[3] = {0, 0, 0};
        char text[64];
        if (getloadavg(load, 3) != 3)
            return "unknown";
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
        return text;
    }

    static void report(const Check& c, const std::map<std::string, Seen>& seen)
    {
        auto a = seen.find(c.a);
        if (c.counter.empty()) {
            auto b = seen.find(c.b);
            if (a == seen.end() || b == seen.end() || b->second.seconds <= 0) {
                std::printf("  %s <= %.2f x %s: not run\n", c.a.c_str(), c.factor, c.b.c_str());
                return;
            }
            double ratio = a->second.seconds / b->second.seconds;
            std::printf("  %s <= %.2f x %s: %.2f x  %s%s\n", c.a.c_str(), c.factor, c.b.c_str(), ratio,
                        ratio <= c.factor ? "met" : "MISSED ", ratio <= c.factor ? "" : c.a.c_str());
            return;
        }
        if (a == seen.end() || a->second.counters.count(c.counter) == 0) {
            std::printf("  %s %s <= %g: not run\n", c.a.c_str(), c.counter.c_str(), c.limit);
            return;
        }
        double v = a->second.counters.at(c.counter);
        std::printf("  %s %s <= %g: %g  %s%s\n", c.a.c_str(), c.counter.c_str(), c.limit, v,
                    v <= c.limit ? "met" : "MISSED ", v <= c.limit ? "" : c.a.c_str());
    }

    std::vector<Check> checks_;
};

}  // namespace bench
