/*
 * Turns benchmark timings into multiples of one yardstick valuation and judges them against a
 * budget. A benchmark's own budget travels as a user counter on its state; the reporter takes that
 * counter out before the table is printed and keeps the names over budget for the closing summary.
 * Going over budget changes only the printed text, not the exit code.
 */
#include "ValuationBudget.h"

#include "QuantLibYardstick.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace ValuationBudget {

namespace {

// Colours only on a terminal, so logs of ./dev bench stay plain text.
benchmark::ConsoleReporter::OutputOptions outputOptions()
{
    return isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular;
}

// The counter through which a benchmark names its own budget; negative for none.
const std::string ownBudget = "own budget";

} // namespace

void setBudget(benchmark::State& state, std::optional<double> budget)
{
    // A counter holds a plain double, so -1 stands for "no budget"; a budget of 0 stays a real
    // one.
    state.counters[ownBudget] = benchmark::Counter(budget.value_or(-1));
}

Reporter::Reporter(double secondsPerValuation, std::optional<double> budget)
    : ConsoleReporter(outputOptions()), m_secondsPerValuation(secondsPerValuation), m_budget(budget)
{
}

void Reporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> counted = runs;
    for (Run& run : counted) {
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;
        // The adjusted time is per iteration in the run's own unit, so 8.125 ms becomes 8.125 /
        // 1000 = 0.008125 s; at 3.25 microseconds a valuation that is 2500 valuations.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const double valuations = seconds / m_secondsPerValuation;
        run.counters["valuations"] = benchmark::Counter(valuations);
        std::optional<double> budget = m_budget;
        if (const auto own = run.counters.find(ownBudget); own != run.counters.end()) {
            // A negative value cancels the program's budget instead of falling back to it. The
            // value is read before the erase, which invalidates the iterator.
            budget = own->second.value >= 0 ? std::optional(own->second.value) : std::nullopt;
            run.counters.erase(own);
        }
        if (!budget)
            continue;
        run.counters["budget"] = benchmark::Counter(*budget);
        // A figure exactly on its budget still counts as within it.
        if (valuations > *budget)
            m_overBudget.push_back(run.benchmark_name());
    }
    ConsoleReporter::ReportRuns(counted);
}

void Reporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "yardstick: one QuantLib valuation with Greeks took "
        << std::lround(m_secondsPerValuation * 1e9) << " ns in this run\n";
    if (m_overBudget.empty()) {
        out << "every budgeted benchmark within its budget\n";
        return;
    }
    out << "over budget:";
    for (const std::string& name : m_overBudget)
        out << ' ' << name;
    out << '\n';
}

int runBenchmarks(int argc, char** argv, std::optional<double> budget)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The yardstick is measured only after the arguments were accepted, and before the first
    // benchmark runs.
    Reporter reporter(QuantLibYardstick::secondsPerValuation(), budget);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace ValuationBudget
