/*
 * Keeps refusal texts in a QObject child of a scope widget, keyed by field name. Both remember()
 * and recall() walk up from the field to the nearest such scope; one stores the text with the
 * field's value and scenario, the other returns it only if both still match.
 */
#include "Design/ConsoleFieldRefusals.h"

#include "Design/ConsoleNumberField.h"

#include <QHash>

namespace {

// The value and scenario are a snapshot taken with the text, which recall() compares with the
// field's present state.
struct Refusal
{
    double value;
    quint64 scenario;
    QString text;
};

// Carries the remembered refusals as a child of their scope, so they go with it.
class InstalledRefusals : public QObject
{
public:
    explicit InstalledRefusals(QObject* scope) : QObject(scope) {}

    QHash<QString, Refusal> byFieldName;
};

InstalledRefusals* installedOn(const QObject& scope)
{
    for (QObject* child : scope.children())
        if (auto* installed = dynamic_cast<InstalledRefusals*>(child))
            return installed;
    return nullptr;
}

InstalledRefusals* around(const QWidget& field)
{
    for (const QWidget* scope = &field; scope; scope = scope->parentWidget())
        if (InstalledRefusals* installed = installedOn(*scope))
            return installed;
    return nullptr;
}

} // namespace

namespace ConsoleFieldRefusals {

void install(QWidget& scope)
{
    // A second install keeps the existing store, and with it the refusals already remembered.
    if (!installedOn(scope))
        new InstalledRefusals(&scope);
}

void remember(const ConsoleNumberField& field)
{
    InstalledRefusals* installed = around(field);
    // Fields without a name would all share the empty key and overwrite one another's refusals.
    if (!installed || field.objectName().isEmpty())
        return;
    const QString refusal = field.refusal();
    if (refusal.isEmpty())
        installed->byFieldName.remove(field.objectName());
    else
        installed->byFieldName.insert(field.objectName(), {field.value(), field.scenario(), refusal});
}

std::optional<QString> recall(const ConsoleNumberField& field)
{
    InstalledRefusals* installed = around(field);
    if (!installed)
        return std::nullopt;
    const auto kept = installed->byFieldName.constFind(field.objectName());
    if (kept == installed->byFieldName.cend())
        return std::nullopt;
    // Either difference is enough: a refusal stored at 12 is dropped once the field holds 15, even
    // in the same scenario. The entry is erased, so returning to 12 does not bring it back.
    if (kept->value != field.value() || kept->scenario != field.scenario()) {
        installed->byFieldName.erase(kept);
        return std::nullopt;
    }
    return kept->text;
}

} // namespace ConsoleFieldRefusals
