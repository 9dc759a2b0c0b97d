#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

// A research library file whose read lasts as long as the test wants: a named pipe at the
// library's path, which gives the file's bytes only once release() is called. Should the code
// under test wait for the read after all, the bytes come after five seconds anyway, so the test's
// checks fail instead of hanging.
class HeldLibraryFile
{
public:
    HeldLibraryFile(QString path, QByteArray bytes) : m_path(std::move(path))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([this, bytes = std::move(bytes)] {
            for (int waited = 0; !m_released && waited < 100; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QFile pipe(m_path);
            if (pipe.open(QIODevice::WriteOnly))
                pipe.write(bytes);
        });
    }
    ~HeldLibraryFile()
    {
        release();
        QFile::remove(m_path);
    }
    HeldLibraryFile(const HeldLibraryFile&) = delete;
    HeldLibraryFile& operator=(const HeldLibraryFile&) = delete;

    bool isHeld() const { return m_made; }

    // The file is read now; returns once its bytes are in the pipe.
    void release()
    {
        m_released = true;
        if (m_writer.joinable())
            m_writer.join();
    }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_released = false;
    std::thread m_writer;
};
