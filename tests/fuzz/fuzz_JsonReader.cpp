// The strict JSON reader and the field-table decoder: any bytes either decode or throw the
// codec's error, and what decodes encodes and decodes again to the same record.
#include "FuzzSupport.h"
#include "Platform/JsonRecord.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <optional>

namespace {

enum class Side
{
    buy,
    sell
};

struct Leg
{
    double strike = 0;
    qint64 contracts = 0;
    std::optional<QString> label;
    friend bool operator==(const Leg&, const Leg&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("strike", &Leg::strike),
                          Json::field("contracts", &Leg::contracts),
                          Json::field("label", &Leg::label)};
    }
};

struct Order
{
    QString symbol;
    int quantity = 0;
    Side side = Side::buy;
    QDateTime placedAt;
    std::optional<QDateTime> filledAt;
    QList<Leg> legs;
    QMap<QString, double> marks;
    std::optional<Leg> hedge;
    bool active = false;
    friend bool operator==(const Order&, const Order&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{
            Json::field("symbol", &Order::symbol),      Json::field("quantity", &Order::quantity),
            Json::field("side", &Order::side),          Json::field("placed_at", &Order::placedAt),
            Json::field("filled_at", &Order::filledAt), Json::field("legs", &Order::legs),
            Json::field("marks", &Order::marks),        Json::field("hedge", &Order::hedge),
            Json::field("active", &Order::active)};
    }
};

// Reads every member of every kind, as lenient screens do.
void walk(const Json::Reader& value, int depth)
{
    if (depth > 64)
        return;
    try {
        if (value.isArray()) {
            for (const Json::Reader& element : value.toArray())
                walk(element, depth + 1);
        } else if (value.isObject()) {
            for (const auto& [key, member] : value.members()) {
                (void)value.optionalString(key);
                (void)value.optionalFiniteNumber(key);
                walk(member, depth + 1);
            }
        } else {
            (void)value.toString();
        }
    } catch (const ConsoleError&) {
    }
}

} // namespace

template <> struct Json::EnumText<Side>
{
    static constexpr std::pair<Side, const char*> values[] = {{Side::buy, "buy"},
                                                              {Side::sell, "sell"}};
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    try {
        walk(Json::Reader::parse(input), 0);
    } catch (const ConsoleError&) {
    }
    for (bool milliseconds : {false, true}) {
        std::optional<Order> order;
        try {
            order = milliseconds ? Json::decode<Order, Json::MillisecondDates>(input)
                                 : Json::decode<Order>(input);
        } catch (const ConsoleError&) {
            continue;
        }
        // What was read writes out in a form that reads back and writes out the same: the
        // writing is a fixed point (whole-second dates drop their fractions once). Writing may
        // refuse a value (a non-finite number); reading back what was written must not fail.
        const auto write = [milliseconds](const Order& value) {
            return milliseconds ? Json::encodeCompact<Order, Json::MillisecondDates>(value)
                                : Json::encodeCompact(value);
        };
        const auto read = [milliseconds](const QByteArray& bytes) {
            return milliseconds ? Json::decode<Order, Json::MillisecondDates>(bytes)
                                : Json::decode<Order>(bytes);
        };
        QByteArray written;
        try {
            written = write(*order);
        } catch (const ConsoleError&) {
            continue;
        }
        try {
            FuzzSupport::require(write(read(written)) == written);
        } catch (const ConsoleError&) {
            FuzzSupport::require(false);
        }
    }
    return 0;
}
