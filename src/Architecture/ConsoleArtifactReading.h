#pragma once

#include <QString>
#include <optional>
#include <utility>

// What a laboratory read of a snapshot envelope, off the window's thread: what it will show, or
// why it could not read one of its own snapshots (its reader's words, which the import and the
// restore pass on). A snapshot of another laboratory gives neither. It reads like the value it
// holds.
template <class T> struct ConsoleArtifactReading
{
    std::optional<T> value;
    std::optional<QString> failure;

    static ConsoleArtifactReading read(T value) { return {std::move(value), std::nullopt}; }
    static ConsoleArtifactReading unreadable(QString why) { return {std::nullopt, std::move(why)}; }
    static ConsoleArtifactReading notOurs() { return {}; }

    explicit operator bool() const { return value.has_value(); }
    T& operator*() { return *value; }
    const T& operator*() const { return *value; }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
};
