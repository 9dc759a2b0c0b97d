#pragma once

#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QList>
#include <QString>
#include <optional>

// One write of the research library file, whole: its folders made (readable by their owner
// alone), an unreadable file that start-up found there set aside rather than replaced, the list
// encoded as indented, key-sorted JSON and written atomically, one snapshot after the other. It
// touches nothing but the files and what it was given, so it runs on a worker thread while the
// window goes on.
namespace LibraryFileWrite {

struct Job
{
    QString path; // the library file
    // The library sits in its default place: "YarvoConsole" above its folder is the console's
    // too, and is narrowed to its owner as well.
    bool defaultLocation = false;
    // The file at `path` could not be read at start-up: it may hold a user's research, so it is
    // renamed beside the new file before it would be replaced.
    bool setUnreadableFileAside = false;
    QList<ResearchArtifactEnvelope> artifacts;
};

struct Outcome
{
    // Why the file was not written, as the library reports it ("Could not save research
    // library: ..."); none when it was.
    std::optional<QString> failure;
    // What became of the unreadable file, when it was set aside: the sentence that tells the user
    // where it was kept.
    std::optional<QString> unreadableFileKept;
    // No unreadable file stands at the path any longer (set aside, or gone by itself).
    bool unreadableFileGone = false;
};

Outcome write(const Job& job);

// The library file's bytes, as the file is written: the whole list as indented, key-sorted JSON,
// made one snapshot at a time so a library of hundreds of megabytes is never held a second time
// as JSON values. Throws Json::EncodeError.
QByteArray encodeLibrary(const QList<ResearchArtifactEnvelope>& artifacts);

} // namespace LibraryFileWrite
