#include "Platform/SingleInstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
}

bool setMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Another account for the cases that need one: only root can give files away.
constexpr uid_t otherUser = 65534;

} // namespace

// A second launch hands its URLs to the running console over a local socket that only this user
// can reach; the running console stays reachable whatever a local program does to the socket.
class SingleInstanceChannelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString socketPath() const { return m_dir->filePath(u"console.socket"_s); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void secondLaunchDeliversItsUrlsToTheRunningConsole()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        const QStringList urls{u"yarvo-mac://auth?ticket=abc%20d"_s, u"https://x.example/"_s};
        const auto delivered = forwardInThread(socketPath(), urls);
        QTRY_COMPARE(received.size(), 2);
        QTRY_COMPARE(delivered->load(), 1);
        QCOMPARE(received.at(0).at(0).toString(), urls.at(0));
        QCOMPARE(received.at(1).at(0).toString(), urls.at(1));
    }

    void plainSecondLaunchOnlyAsksForActivation()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy activations(&running, &SingleInstanceChannel::activationRequested);
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        forwardInThread(socketPath(), {});
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(received.size(), 0);
    }

    void firstLaunchFindsNobodyAndTakesTheName()
    {
        QVERIFY(!SingleInstanceChannel(socketPath())
                     .forwardToRunningInstance({u"yarvo-mac://auth?ticket=t"_s}, 200));
        SingleInstanceChannel first(socketPath());
        QVERIFY(first.listen());
        QCOMPARE(modeOf(socketPath()) & 077, 0);
    }

    void socketLocation_data()
    {
        QTest::addColumn<QString>("runtime");  // "private", "open", "link", "none"
        QTest::addColumn<QString>("fallback"); // "absent", "open", "file", "others"
        QTest::addColumn<QString>("expected"); // "runtime", "fallback", "none"

        QTest::newRow("runtime folder of this user alone") << "private"
                                                           << "absent"
                                                           << "runtime";
        QTest::newRow("no runtime folder") << "none"
                                           << "absent"
                                           << "fallback";
        QTest::newRow("runtime folder open to others") << "open"
                                                       << "absent"
                                                       << "fallback";
        QTest::newRow("runtime folder is a link") << "link"
                                                  << "absent"
                                                  << "fallback";
        QTest::newRow("fallback folder this user left open") << "none"
                                                             << "open"
                                                             << "fallback";
        QTest::newRow("fallback name taken by a file") << "none"
                                                       << "file"
                                                       << "none";
        QTest::newRow("fallback folder of another user") << "none"
                                                         << "others"
                                                         << "none";
    }

    // Never a guessable name in the shared temporary folder: the socket stands in a folder
    // that only this user may enter, or nowhere.
    void socketLocation()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        const uid_t user = ::getuid();
        if (fallback == QLatin1String("others") && user != 0)
            QSKIP("giving a folder to another user needs root");

        const QString runtimeFolder = m_dir->filePath(u"run"_s);
        QVERIFY(QDir().mkdir(runtimeFolder));
        QVERIFY(setMode(runtimeFolder, 0700));
        QString given = runtimeFolder;
        if (runtime == QLatin1String("open"))
            QVERIFY(setMode(runtimeFolder, 0755));
        if (runtime == QLatin1String("link")) {
            given = m_dir->filePath(u"run-link"_s);
            QVERIFY(QFile::link(runtimeFolder, given));
        }
        if (runtime == QLatin1String("none"))
            given.clear();

        const QString temporary = m_dir->filePath(u"tmp"_s);
        QVERIFY(QDir().mkdir(temporary));
        const QString ownFolder = QDir(temporary).filePath(u"yarvo-console-%1"_s.arg(user));
        if (fallback == QLatin1String("open") || fallback == QLatin1String("others")) {
            QVERIFY(QDir().mkdir(ownFolder));
            QVERIFY(setMode(ownFolder, 0777));
        }
        if (fallback == QLatin1String("others"))
            QVERIFY(::chown(QFile::encodeName(ownFolder).constData(), otherUser, otherUser) == 0);
        if (fallback == QLatin1String("file")) {
            QFile file(ownFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const SingleInstanceChannel::Location location =
            SingleInstanceChannel::locationFor(given, temporary, user);
        if (expected == QLatin1String("none")) {
            QVERIFY2(location.socketPath.isEmpty(), qPrintable(location.socketPath));
            QVERIFY(!location.problem.isEmpty());
            return;
        }
        const QString folder = expected == QLatin1String("runtime") ? given : ownFolder;
        QCOMPARE(location.socketPath, QDir(folder).filePath(u"yarvo-console.socket"_s));
        QVERIFY(location.problem.isEmpty());
        QCOMPARE(modeOf(folder), 0700);
    }

    void socketOfAnotherUserIsNeverWrittenTo()
    {
        if (::getuid() != 0)
            QSKIP("giving a socket to another user needs root");
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);
        QVERIFY(::lchown(QFile::encodeName(socketPath()).constData(), otherUser, otherUser) == 0);

        QVERIFY(!SingleInstanceChannel(socketPath())
                     .forwardToRunningInstance({u"yarvo-mac://auth?ticket=secret"_s}, 300));
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
        // Nor is it taken over: a later listen reports the socket as not this console's.
        SingleInstanceChannel second(socketPath());
        QVERIFY(!second.listen());
        QVERIFY(!second.listenError().isEmpty());
    }

    void failedListenSaysWhy()
    {
        const QString taken = socketPath();
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a plain file where the socket should go
        SingleInstanceChannel channel(taken);
        QVERIFY(!channel.listen());
        QVERIFY2(channel.listenError().contains(taken), qPrintable(channel.listenError()));
        QVERIFY(QFile::exists(taken));

        SingleInstanceChannel nowhere{QString()};
        QVERIFY(!nowhere.listen());
        QVERIFY(!nowhere.listenError().isEmpty());
    }

    void connectionsAreFewShortAndSmall_data()
    {
        QTest::addColumn<QString>("abuse");
        QTest::newRow("a flood of idle connections") << "flood";
        QTest::newRow("a message past the size cap") << "oversized";
    }

    // A local program may open connections and never speak, or speak without end; the console
    // keeps at most a few, closes each after a short silence or past the size cap, and still
    // takes the next launch's URLs.
    void connectionsAreFewShortAndSmall()
    {
        QFETCH(QString, abuse);
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        std::vector<std::unique_ptr<QLocalSocket>> abusers;
        const int count = abuse == QLatin1String("flood") ? 40 : 1;
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            QVERIFY(socket->waitForConnected(1000));
            abusers.push_back(std::move(socket));
        }
        if (abuse == QLatin1String("oversized")) {
            abusers.front()->write(QByteArray(SingleInstanceChannel::maximumMessageBytes, 'u'));
            abusers.front()->write("yarvo-mac://auth?ticket=late\n\n");
            abusers.front()->flush();
        }
        QTest::qWait(100);
        QVERIFY2(running.openConnectionCount() <= SingleInstanceChannel::maximumConnections,
                 qPrintable(QString::number(running.openConnectionCount())));

        // Each is closed by the console: after a short silence, or past the cap at once.
        for (auto& socket : abusers)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(running.openConnectionCount(), 0, 3000);
        QVERIFY(running.isListening());
        QCOMPARE(received.size(), 0);

        const auto delivered = forwardInThread(socketPath(), {u"yarvo-mac://auth?ticket=t1"_s});
        QTRY_COMPARE(received.size(), 1);
        QTRY_COMPARE(delivered->load(), 1);
        QCOMPARE(received.first().first().toString(), u"yarvo-mac://auth?ticket=t1"_s);
    }

    // Connections that each send a byte now and then, never a whole message, and so are never
    // idle: each still gives its place back after the total deadline, and a second launch that
    // brings a sign-in callback reaches the running console while they go on.
    void slowConnectionsCannotHoldTheChannel()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        std::vector<std::unique_ptr<QLocalSocket>> slowLoris;
        for (int i = 0; i < SingleInstanceChannel::maximumConnections; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            QVERIFY(socket->waitForConnected(1000));
            slowLoris.push_back(std::move(socket));
        }
        QTimer dripping;
        connect(&dripping, &QTimer::timeout, &dripping, [&slowLoris] {
            for (auto& socket : slowLoris)
                if (socket->state() == QLocalSocket::ConnectedState)
                    socket->write("y");
        });
        dripping.start(800);
        QTRY_COMPARE(running.openConnectionCount(), SingleInstanceChannel::maximumConnections);

        const QString callback = u"yarvo-mac://auth?ticket=t-slow"_s;
        const auto delivered = forwardInThread(socketPath(), {callback},
                                               SingleInstanceChannel::forwardTimeoutMilliseconds);
        QTRY_COMPARE_WITH_TIMEOUT(delivered->load(), 1,
                                  SingleInstanceChannel::forwardTimeoutMilliseconds + 1000);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), callback);
        for (auto& socket : slowLoris)
            QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    }

private:
    // A second launch runs in another process; here a thread stands in for it, so the running
    // console keeps answering from this thread's event loop.
    // The result: -1 while it runs, then 1 when the console took the URLs, else 0.
    std::shared_ptr<std::atomic<int>> forwardInThread(const QString& path, const QStringList& urls,
                                                      int timeoutMilliseconds = 3000)
    {
        auto result = std::make_shared<std::atomic<int>>(-1);
        auto* thread = QThread::create([path, urls, result, timeoutMilliseconds] {
            SingleInstanceChannel launch(path);
            *result = launch.forwardToRunningInstance(urls, timeoutMilliseconds) ? 1 : 0;
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        return result;
    }
};

QTEST_GUILESS_MAIN(SingleInstanceChannelTest)
#include "tst_SingleInstanceChannel.moc"
