#pragma once

#include <QString>
#include <optional>

// What a screen's failure banner said of one of its operations (a snapshot save, an export, a
// write of a list), kept so that the operation's next success takes that failure away, and only
// it: a banner that has since turned to another failure (a refresh, another operation) is not
// about this operation and stays, with its details.
class OperationFailure
{
public:
    // The banner's text for a failure of the operation; remembered as its own.
    QString remember(const QString& failure);
    // Whether the banner still shows this operation's failure: once the operation has
    // succeeded, the caller then clears the banner.
    bool shownIn(const std::optional<QString>& banner) const;

private:
    std::optional<QString> m_shown;
};
