// The account fakes as a program, for trying the app by hand under Xvfb against a build whose
// game-server and issuer settings point at them:
//   fake_account_services serve <game port> <identity port> <CA file>
//     runs the fake game server and the fake identity service on 127.0.0.1 and writes the run's
//     test CA certificate (PEM) to the file;
//   fake_account_services browse <CA file> <url>
//     the browser stand-in: follows an authorization URL to the loopback listener, trusting only
//     that CA, and prints the statuses it saw.
#include "tests/account/fake_identity_service.h"
#include "tests/account/test_certificate_authority.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

using namespace vaylo::test;

namespace {

int serve(quint16 gamePort, quint16 identityPort, const QString& caFile) {
    const auto now = [] { return QDateTime::currentSecsSinceEpoch(); };
    FakeGameServer game(now, QStringLiteral("3f2c0e1f9a8b7d6c"), gamePort);
    FakeIdentityService identity(now, game, "vaylo-desktop", identityPort);
    game.setDisplayName("player-1", "Ada Lovelace");
    QFile out(caFile);
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    out.write(testAuthority().caCertificate().toPem());
    out.close();
    std::printf("game %s identity %s\n", qPrintable(game.http().origin().toString()),
                qPrintable(identity.issuer()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int browse(const QString& caFile, const QUrl& url) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    std::printf("authorize %d\n", status);
    if (!location.isValid() || location.host() != QStringLiteral("127.0.0.1"))
        return 1;
    const QByteArray target = location.path(QUrl::FullyEncoded).toUtf8() + "?" +
                              location.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray answer = rawHttpExchange(static_cast<quint16>(location.port()),
                                              "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                  QByteArray::number(location.port()) + "\r\n\r\n");
    std::printf("callback %d\n", statusOf(answer));
    return statusOf(answer) == 200 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("serve"))
        return serve(static_cast<quint16>(args[2].toUInt()), static_cast<quint16>(args[3].toUInt()),
                     args[4]);
    if (args.size() == 4 && args[1] == QStringLiteral("browse"))
        return browse(args[2], QUrl(args[3]));
    std::fprintf(stderr,
                 "usage: fake_account_services serve <game port> <identity port> <CA "
                 "file> | browse <CA file> <url>\n");
    return 2;
}
