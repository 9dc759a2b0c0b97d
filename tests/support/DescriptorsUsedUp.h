#pragma once

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Lowers this process's limit of open descriptors and takes every free one below it but
// `spare`, for as long as it lives: the next descriptors the console asks for are the last.
class DescriptorsUsedUp
{
public:
    explicit DescriptorsUsedUp(int spare)
    {
        const QStringList open =
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
        int highest = 2;
        for (const QString& name : open)
            highest = std::max(highest, name.toInt());
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highest + 1 + spare + 16);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        const int anchor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (anchor >= 0)
            m_taken.push_back(anchor);
        for (int taken; anchor >= 0 && (taken = ::fcntl(anchor, F_DUPFD_CLOEXEC, 0)) >= 0;)
            m_taken.push_back(taken);
        for (int i = 0; i < spare && !m_taken.empty(); ++i) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~DescriptorsUsedUp()
    {
        for (const int taken : m_taken)
            ::close(taken);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;
    bool applied() const { return m_lowered && !m_taken.empty(); }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    std::vector<int> m_taken;
};
