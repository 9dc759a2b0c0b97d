#pragma once

#include <array>
#include <cstddef>
#include <memory>

// QuantLib's analytic European valuation with its five Greeks: the unit that every speed budget
// of the console is counted in, so that a budget means the same on a fast and a slow machine.
namespace QuantLibYardstick {

struct Contract
{
    bool isCall;
    double spot, strike;
    int days;
    double sigma, rate, yield;
};

// 64 different contracts, so no result can be computed once and reused.
const std::array<Contract, 64>& contracts();

// The contracts as QuantLib options, each on its own flat curves with the analytic engine.
class Book
{
public:
    Book();
    ~Book();

    // Has the engine value contract `index` (modulo 64) afresh and reads its value and Greeks;
    // gives the value.
    double value(std::size_t index);

private:
    struct Options;
    std::unique_ptr<Options> m_options;
};

// The seconds one valuation with Greeks takes on this machine now, measured over a tenth of a
// second.
double secondsPerValuation();

} // namespace QuantLibYardstick
