/*
 * Recognises a failure by its text.
 */
#include "Platform/OperationFailure.h"

QString OperationFailure::remember(const QString& failure)
{
    m_shown = failure;
    return failure;
}

bool OperationFailure::shownIn(const std::optional<QString>& banner) const
{
    // Without the first test, two empty optionals would compare equal.
    return banner && banner == m_shown;
}
