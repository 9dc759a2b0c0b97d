#pragma once

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

// The console's speed budgets, counted in QuantLib valuations with Greeks (QuantLibYardstick):
// on a quiet machine one is about 3.25 microseconds.
namespace ValuationBudget {

// Every paint, frame, hover and rebuild: about 8 ms.
constexpr double frame = 2500;
// Start-up to the first painted window: about 30 ms.
constexpr double firstPaint = 10000;
// A research answer of a megabyte, from its arrival to the screen that shows it: about a second,
// built in slices between which the window answers input.
constexpr double largeAnswer = 300000;

// Gives one benchmark a budget of its own in place of its program's, or none (a load that is no
// frame, reported in valuations only).
void setBudget(benchmark::State& state, std::optional<double> budget);

// The usual table, with each benchmark's wall-clock time per iteration also in valuations
// ("valuations") and, where the program has one, the budget beside it ("budget"); after the
// table, the benchmarks over budget are named. Budgets are judged on a quiet machine: a loaded
// one only shows how far each figure is from its budget.
class Reporter : public benchmark::ConsoleReporter
{
public:
    Reporter(double secondsPerValuation, std::optional<double> budget);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    double m_secondsPerValuation;
    std::optional<double> m_budget;
    std::vector<std::string> m_overBudget;
};

// Measures the yardstick, then runs the benchmarks the command line selects with the reporter.
// Returns the program's exit code.
int runBenchmarks(int argc, char** argv, std::optional<double> budget);

} // namespace ValuationBudget
