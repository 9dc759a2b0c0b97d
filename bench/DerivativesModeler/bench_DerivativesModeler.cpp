// Speed of the modeler's local mathematics, with QuantLib's analytic European engine in the same
// program as the reference for one option's value and Greeks. After the table the program
// prints how many times faster the modeler prices one option than QuantLib.
#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "QuantLibYardstick.h"
#include "ValuationBudget.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

using QuantLibYardstick::Contract;
using QuantLibYardstick::contracts;

ModelerOptionRight rightOf(const Contract& contract)
{
    return contract.isCall ? ModelerOptionRight::call : ModelerOptionRight::put;
}

const ModelerInputs& ironCondor()
{
    return ModelerPresets::all().at(1).inputs;
}

void BM_ModelerValueAndGreeks(benchmark::State& state)
{
    const auto& list = contracts();
    size_t i = 0;
    for (auto _ : state) {
        const Contract& c = list[i++ & 63];
        const NativeModelerMath::LegValuation result = NativeModelerMath::legValuation(
            rightOf(c), c.spot, c.strike, c.days / 365.0, c.sigma, c.rate, c.yield);
        benchmark::DoNotOptimize(result);
        if (!(result.value >= 0) || !std::isfinite(result.greeks.vegaPerVolPoint)) {
            state.SkipWithError("the option was not valued");
            break;
        }
    }
    state.SetLabel("one option: value and five Greeks");
}
BENCHMARK(BM_ModelerValueAndGreeks)->Unit(benchmark::kNanosecond);

// A call's value and five Greeks in the plainest closed form: the floor the modeler's own
// function is measured against.
void BM_PlainClosedFormCall(benchmark::State& state)
{
    const auto& list = contracts();
    size_t i = 0;
    for (auto _ : state) {
        const Contract& c = list[i++ & 63];
        const double t = c.days / 365.0, sqrtT = std::sqrt(t), sd = c.sigma * sqrtT;
        const double d1 =
            (std::log(c.spot / c.strike) + (c.rate - c.yield + 0.5 * c.sigma * c.sigma) * t) / sd;
        const double d2 = d1 - sd;
        const double dq = std::exp(-c.yield * t), dr = std::exp(-c.rate * t);
        const double nd1 = 0.5 * std::erfc(-d1 * M_SQRT1_2), nd2 = 0.5 * std::erfc(-d2 * M_SQRT1_2);
        const double pdf = std::exp(-0.5 * d1 * d1) / 2.5066282746310002;
        const double values[6] = {
            c.spot * dq * nd1 - c.strike * dr * nd2,
            dq * nd1,
            dq * pdf / (c.spot * sd),
            -c.spot * dq * pdf * c.sigma / (2 * sqrtT) - c.rate * c.strike * dr * nd2 +
                c.yield * c.spot * dq * nd1,
            c.spot * dq * pdf * sqrtT,
            c.strike * t * dr * nd2,
        };
        benchmark::DoNotOptimize(values);
        if (!std::isfinite(values[0]) || !std::isfinite(values[5])) {
            state.SkipWithError("the option was not valued");
            break;
        }
    }
    state.SetLabel("one call: value and five Greeks");
}
BENCHMARK(BM_PlainClosedFormCall)->Unit(benchmark::kNanosecond);

// One option per contract on its own flat curves; each iteration has the engine compute the
// value and the Greeks afresh (recalculate), then reads all six.
void BM_QuantLibValueAndGreeks(benchmark::State& state)
{
    QuantLibYardstick::Book book;
    size_t i = 0;
    for (auto _ : state) {
        if (!(book.value(i++) >= 0)) {
            state.SkipWithError("the option was not valued");
            break;
        }
    }
    state.SetLabel("one option: value and five Greeks");
}
BENCHMARK(BM_QuantLibValueAndGreeks)->Unit(benchmark::kNanosecond);

// The inputs are hidden from the optimiser every iteration, so the metrics are computed anew.
void BM_ComputeMetricsIronCondor(benchmark::State& state)
{
    ModelerInputs inputs = ironCondor();
    for (auto _ : state) {
        benchmark::DoNotOptimize(inputs);
        const ModelerMetrics metrics = NativeModelerMath::computeMetrics(inputs);
        benchmark::DoNotOptimize(metrics);
        // An iron condor is bounded both ways and breaks even twice.
        if (metrics.breakevens.size() != 2 || !metrics.maxProfitPerShare ||
            !metrics.maxLossPerShare) {
            state.SkipWithError("the metrics were not computed");
            break;
        }
    }
    state.counters["legs"] = double(inputs.legs().size());
}
BENCHMARK(BM_ComputeMetricsIronCondor)->Unit(benchmark::kMicrosecond);

// The view model's local grid: 28 spots by 20 rows of days.
void BM_LocalSurfaceGridIronCondor(benchmark::State& state)
{
    ModelerInputs inputs = ironCondor();
    for (auto _ : state) {
        benchmark::DoNotOptimize(inputs);
        const ModelerSurfaceGrid grid = ModelerSurfaceGrid::preview(inputs, false, 28, 20);
        benchmark::DoNotOptimize(grid);
        if (grid.z.size() != 20 || grid.z.last().size() != 28) {
            state.SkipWithError("the grid was not computed whole");
            break;
        }
    }
    state.counters["cells"] = 28 * 20;
}
BENCHMARK(BM_LocalSurfaceGridIronCondor)->Unit(benchmark::kMicrosecond);

// The screen's payoff curves: 61 spots at three horizons.
void BM_PayoffCurvesIronCondor(benchmark::State& state)
{
    ModelerInputs inputs = ironCondor();
    for (auto _ : state) {
        benchmark::DoNotOptimize(inputs);
        const ModelerPayoffCurveSet curves = ModelerPayoffCurveSet::preview(inputs, 60);
        benchmark::DoNotOptimize(curves);
        if (curves.points.size() != 3 * 61) {
            state.SkipWithError("the curves were not computed whole");
            break;
        }
    }
    state.counters["points"] = 3 * 61;
}
BENCHMARK(BM_PayoffCurvesIronCondor)->Unit(benchmark::kMicrosecond);

// Shows the table in valuations and keeps each benchmark's CPU time per iteration in nanoseconds.
class TimeKeepingReporter : public ValuationBudget::Reporter
{
public:
    explicit TimeKeepingReporter(double secondsPerValuation)
        : ValuationBudget::Reporter(secondsPerValuation, std::nullopt)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_nanoseconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() * 1e9 /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        ValuationBudget::Reporter::ReportRuns(runs);
    }

    std::optional<double> nanoseconds(const std::string& name) const
    {
        const auto found = m_nanoseconds.find(name);
        return found == m_nanoseconds.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<std::string, double> m_nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter(QuantLibYardstick::secondsPerValuation());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.nanoseconds("BM_ModelerValueAndGreeks");
    const auto quantLib = reporter.nanoseconds("BM_QuantLibValueAndGreeks");
    if (ours && quantLib && *ours > 0)
        std::printf("pricing speedup vs QuantLib: %.2fx\n", *quantLib / *ours);
    return 0;
}
