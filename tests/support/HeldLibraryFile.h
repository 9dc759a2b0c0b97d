#pragma once

#include "Platform/OffThreadWorkers.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A research library file whose read lasts as long as the test wants: the file is written at the
// library's path, and the store reads it on workers() (SavedResearchStore's `readers`), whose
// thread begins its work only once release() is called. Should the code under test wait for the
// read after all, the thread begins after five seconds anyway, so the test's checks fail instead
// of hanging.
class HeldLibraryFile
{
public:
    HeldLibraryFile(const QString& path, const QByteArray& bytes)
        : m_gate(std::make_shared<Gate>()),
          m_workers(1, [gate = m_gate](std::function<void()> body) {
              return OffThread::Workers::startSystemThread([gate, body = std::move(body)] {
                  gate->waitForRelease();
                  body();
              });
          })
    {
        QFile file(path);
        m_written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    ~HeldLibraryFile() { release(); }
    HeldLibraryFile(const HeldLibraryFile&) = delete;
    HeldLibraryFile& operator=(const HeldLibraryFile&) = delete;

    bool isHeld() const { return m_written; }
    OffThread::Workers& workers() { return m_workers; }

    // The file is read now.
    void release() { m_gate->release(); }

private:
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;

        void release()
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                open = true;
            }
            released.notify_all();
        }
        void waitForRelease()
        {
            std::unique_lock<std::mutex> lock(mutex);
            released.wait_for(lock, std::chrono::seconds(5), [this] { return open; });
        }
    };

    std::shared_ptr<Gate> m_gate;
    OffThread::Workers m_workers;
    bool m_written = false;
};
