#pragma once

#include <QString>
#include <QUrl>

// Where the laboratory's results come from: the research service at a base URL, or the preset
// exhibits replayed offline for a reason.
struct AttributionConnectionMode
{
    enum class Kind
    {
        liveBackend,
        offlineBundledReplay
    };

    Kind kind = Kind::liveBackend;
    QUrl baseURL;   // liveBackend
    QString reason; // offlineBundledReplay

    static AttributionConnectionMode liveBackend(const QUrl& baseURL)
    {
        return {Kind::liveBackend, baseURL, QString()};
    }
    static AttributionConnectionMode offlineBundledReplay(const QString& reason)
    {
        return {Kind::offlineBundledReplay, QUrl(), reason};
    }

    bool isLive() const { return kind == Kind::liveBackend; }
    // The live base's host, "localhost" when it has none.
    QString host() const;

    // "Live Backend · <host>" ("localhost" without a host), or
    // "Offline Bundled Replay · Synthetic Exhibits" whatever the reason.
    QString statusLabel() const;

    bool operator==(const AttributionConnectionMode&) const = default;
};
