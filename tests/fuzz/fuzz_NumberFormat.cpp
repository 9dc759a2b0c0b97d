// Number parsing and the printf formatter: a typed or stored number reads strictly, and what it
// reads writes back as the same double; any template formats any value without overflow.
#include "FuzzSupport.h"
#include "Platform/NumberFormat.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    if (const std::optional<double> value = NumberFormat::parseStrict(text)) {
        FuzzSupport::require(std::isfinite(*value));
        FuzzSupport::require(NumberFormat::parseStrict(NumberFormat::shortest(*value)) == *value);
        (void)NumberFormat::toIntegerInRange(*value, std::numeric_limits<long long>::min(),
                                             std::numeric_limits<long long>::max());
    }
    // The first eight bytes are the value, the rest the template.
    double value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        const QString format = FuzzSupport::text(data + sizeof value, size - sizeof value);
        (void)NumberFormat::printfFormat(format, value);
        (void)NumberFormat::fixed(value, int(data[0]) % 40);
    }
    return 0;
}
