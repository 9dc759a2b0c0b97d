#include "Platform/SingleInstanceChannel.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

// A second launch hands its URLs to the running console over the local socket.
class SingleInstanceChannelTest : public QObject
{
    Q_OBJECT

private:
    static QString uniqueName()
    {
        return QStringLiteral("yarvo-test-") + QUuid::createUuid().toString(QUuid::Id128);
    }

private slots:
    void secondLaunchDeliversItsUrlsToTheRunningConsole()
    {
        const QString name = uniqueName();
        SingleInstanceChannel running(name);
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        SingleInstanceChannel secondLaunch(name);
        const QStringList urls{QStringLiteral("yarvo-mac://auth?ticket=abc%20d"),
                               QStringLiteral("https://x.example/")};
        QVERIFY(secondLaunch.forwardToRunningInstance(urls));

        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(0).at(0).toString(), urls.at(0));
        QCOMPARE(received.at(1).at(0).toString(), urls.at(1));
    }

    void plainSecondLaunchOnlyAsksForActivation()
    {
        const QString name = uniqueName();
        SingleInstanceChannel running(name);
        QVERIFY(running.listen());
        QSignalSpy activations(&running, &SingleInstanceChannel::activationRequested);
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        QVERIFY(SingleInstanceChannel(name).forwardToRunningInstance({}));
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(received.size(), 0);
    }

    void firstLaunchFindsNobodyAndTakesTheName()
    {
        const QString name = uniqueName();
        QVERIFY(!SingleInstanceChannel(name).forwardToRunningInstance(
            {QStringLiteral("yarvo-mac://auth?ticket=t")}, 200));
        SingleInstanceChannel first(name);
        QVERIFY(first.listen());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceChannelTest)
#include "tst_SingleInstanceChannel.moc"
