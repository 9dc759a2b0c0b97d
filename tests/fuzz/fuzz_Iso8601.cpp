// The strict date reader: any text reads or is refused, and what it reads writes (in UTC, whole
// seconds) and reads back as the same instant less its fraction.
#include "FuzzSupport.h"
#include "Platform/Iso8601.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    for (auto fractions :
         {Iso8601::FractionalSeconds::Rejected, Iso8601::FractionalSeconds::Allowed})
        for (auto zone : {Iso8601::Zone::UtcOnly, Iso8601::Zone::AnyOffset}) {
            const std::optional<QDateTime> read = Iso8601::parse(text, fractions, zone);
            if (!read)
                continue;
            FuzzSupport::require(read->isValid());
            const QString written = Iso8601::format(*read);
            const std::optional<QDateTime> again = Iso8601::parse(written);
            FuzzSupport::require(again.has_value());
            // Written in whole seconds: the fraction is dropped, never the second.
            FuzzSupport::require(*again == read->addMSecs(-read->time().msec()));
        }
    return 0;
}
