// The launcher's demo server: the real simobs, started on a settings file as
// the launcher starts it, reports ready once it listens, fails with its own
// words when it cannot, and is gone after stop() or its owner's end.
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Programs.h"
#include "Wait.h"
#include "launcher/DemoServer.h"
#include "texts/LauncherTexts.h"

namespace {

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

bool listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(TestTime::ms(2000));
}

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        port = freePort();
        ASSERT_NE(port, 0);
        settings = dir.filePath(QStringLiteral("config.json"));
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("{\"initialConfig\": {\"port\": \"%1\", \"password\": \"demo\", "
                               "\"recognitionSource\": \"映像キャプチャデバイス\", \"matchTime\": \"20\"}}")
                    .arg(port)
                    .toUtf8());
    }
    // Starts the server and waits for its one report.
    void run(DemoServer& server, const QString& program) {
        if (watched != &server) {
            watched = &server;
            QObject::connect(&server, &DemoServer::ready, [this] { ++readies; });
            QObject::connect(&server, &DemoServer::failed, [this](const QString& r) { reasons << r; });
        }
        server.start(program, settings, TestTime::ms(30000));
        ASSERT_TRUE(waitUntil([&] { return readies + reasons.size() > 0; }, 40000));
    }
    QTemporaryDir dir;
    QString settings;
    quint16 port = 0;
    const DemoServer* watched = nullptr;
    int readies = 0;
    QStringList reasons;
    const QString simobs = QString::fromStdString(programPath("simobs"));
};

TEST_F(DemoServerTest, ListensOnTheSettingsPortUntilStopped) {
    {
        DemoServer server;
        run(server, simobs);
        EXPECT_EQ(readies, 1) << reasons.join('\n').toStdString();
        EXPECT_TRUE(listening(port));
        server.stop();
        EXPECT_FALSE(server.running());
        EXPECT_FALSE(listening(port));
        // Started again, then dropped with its owner: the server goes too.
        readies = 0;
        run(server, simobs);
        ASSERT_EQ(readies, 1);
    }
    EXPECT_FALSE(listening(port));
    EXPECT_TRUE(reasons.isEmpty()) << reasons.join('\n').toStdString();
}

TEST_F(DemoServerTest, PortInUseFailsInJapaneseNamingThePort) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port));
    DemoServer server;
    run(server, simobs);
    EXPECT_EQ(readies, 0);
    ASSERT_EQ(reasons.size(), 1);
    // The launcher's own sentence with the port, and none of the socket's
    // English words (the reason is shown in a Japanese box).
    EXPECT_EQ(reasons[0], QString::fromUtf8(LauncherTexts::demoPortTaken).arg(port));
    EXPECT_FALSE(server.running());
}

TEST_F(DemoServerTest, OtherEndingsPassTheServersOwnWordsOn) {
    // A settings file simobs cannot use: it ends before it listens, and its
    // own line follows the launcher's sentence.
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{");
    f.close();
    DemoServer server;
    run(server, simobs);
    EXPECT_EQ(readies, 0);
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].startsWith(QString::fromUtf8(LauncherTexts::demoServerEnded))) << reasons[0].toStdString();
    EXPECT_TRUE(reasons[0].contains(QStringLiteral("simobs"))) << reasons[0].toStdString();
}

TEST_F(DemoServerTest, MissingProgramFails) {
    DemoServer server;
    run(server, dir.filePath(QStringLiteral("no-such-simobs")));
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].startsWith(QString::fromUtf8(LauncherTexts::demoServerCannotStart))) << reasons[0].toStdString();
    EXPECT_EQ(readies, 0);
}

}  // namespace
