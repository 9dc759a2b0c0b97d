#pragma once

#include <QString>
#include <QStringView>
#include <optional>

enum class ModelerOptionRight
{
    call,
    put
};

namespace ModelerOptionRights {
// "call" and "put".
QString rawValue(ModelerOptionRight right);
std::optional<ModelerOptionRight> fromRawValue(QStringView text);
} // namespace ModelerOptionRights

// One option position of a strategy, per share: +1 long, -1 short.
struct ModelerLeg
{
    ModelerOptionRight optionType = ModelerOptionRight::call;
    double strike = 0;
    int quantity = 1;
    QString label;

    // "call-140.0-1-Long $140 Call": tells the leg tiles of one strategy apart.
    QString id() const;

    friend bool operator==(const ModelerLeg&, const ModelerLeg&) = default;
};
