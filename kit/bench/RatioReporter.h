#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A figure of ours, by benchmark run name, over its reference measured in the same run.
struct RatioGoal {
    const char* ours;
    const char* reference;
    const char* what;
    double atMost;
};

// Prints, after the usual table, each of our figures as a multiple of its reference.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioGoal> goals) : goals(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-52s %8s %8s\n", "ratio", "measured", "goal");
        for (const RatioGoal& goal : goals) {
            if (!seconds.count(goal.ours) || !seconds.count(goal.reference))
                continue;
            const double ratio = seconds[goal.ours] / seconds[goal.reference];
            std::printf("%-52s %8.2f %8.2f %s\n", goal.what, ratio, goal.atMost, ratio <= goal.atMost ? "met" : "MISSED");
        }
    }

private:
    const std::vector<RatioGoal> goals;
    std::map<std::string, double> seconds;
};
