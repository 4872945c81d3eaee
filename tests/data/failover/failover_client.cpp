// A clerk who saves advance after advance, as long as the file named by --hasta is absent (at most
// --maximo saves tried). Every line it prints starts with a word and the time in milliseconds
// since the epoch:
//   GUARDADO <ms> <number>    the save was reported done
//   FALLO <ms> <message>      the save was refused; the advance stays typed and is saved again
//   AVISO <ms> <message>      a warning that reached the message service
// Session: --server (one server or a list), --database, --user, --company, and the password in
// ZENTRA_PASSWORD; --empleado and --valor the advance.
#include "Application.h"
#include "ClienteAnticipos.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

using namespace zentra;

namespace {

void Linea(const char* palabra, const QString& texto)
{
    std::printf("%s %lld %s\n", palabra, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                QString(texto).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    std::fflush(stdout);
}

class Avisos : public IMessageService {
public:
    void Show(MessageKind kind, const QString& text) override
    {
        Linea(kind == MessageKind::Error ? "FALLO" : "AVISO", text);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QString(), QStringLiteral("s"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("d"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("u"));
    const QCommandLineOption company(QStringLiteral("company"), QString(), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption employee(QStringLiteral("empleado"), QString(), QStringLiteral("e"));
    const QCommandLineOption value(QStringLiteral("valor"), QString(), QStringLiteral("v"), QStringLiteral("1000"));
    const QCommandLineOption until(QStringLiteral("hasta"), QString(), QStringLiteral("archivo"));
    const QCommandLineOption most(QStringLiteral("maximo"), QString(), QStringLiteral("n"), QStringLiteral("5000"));
    parser.addOptions({server, database, user, company, employee, value, until, most});
    parser.process(app);

    Avisos avisos;
    SetMessageService(&avisos);
    gStProtocolo = QStringLiteral("POSTGRESQL");
    gStAliasCnx = parser.value(database);
    gStParSrv = parser.value(server);
    gStParUsu = parser.value(user);
    gStParPas = qEnvironmentVariable("ZENTRA_PASSWORD");
    gStCodiUsua = parser.value(user);
    Application().SetTag(parser.value(company).toInt());
    const QString stop = parser.value(until);
    const int maximo = parser.value(most).toInt();
    try {
        zt::ClienteAnticipos cliente;
        for (int i = 0; i < maximo && (stop.isEmpty() || !QFileInfo::exists(stop)); ++i) {
            try {
                const int numero = cliente.Grabar(parser.value(employee).toDouble(), parser.value(value).toDouble());
                Linea("GUARDADO", QString::number(numero));
            } catch (const Error& e) {
                Linea("FALLO", e.Message());
                // A clerk reads the message before pressing again.
                QThread::msleep(20);
            }
        }
    } catch (const Error& e) {
        Linea("FALLO", e.Message());
        return 1;
    }
    return 0;
}
