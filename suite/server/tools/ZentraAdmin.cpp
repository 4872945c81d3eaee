// zentra-admin: the administrator's command line for the databases of the suite.
#include "DemoData.h"
#include "Error.h"
#include "SqlDriver.h"
#include "ServerAdmin.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

using namespace zentra;

namespace {

const char kUsage[] =
    "Uso:\n"
    "  zentra-admin install-demo   DESTINO\n"
    "  zentra-admin install-schema DESTINO\n"
    "  zentra-admin add-user       DESTINO --code CODIGO --name NOMBRE --type TIPO --companies 1,2\n"
    "DESTINO:\n"
    "  --sqlite ARCHIVO                 (install-demo e install-schema crean el archivo)\n"
    "  --pg-host H [--pg-port P] --database D --user U [--create-database]\n"
    "install-schema en una base de PostgreSQL existente la actualiza a la versión de este programa;\n"
    "U es el dueño de las tablas: los usuarios de la aplicación no pueden actualizarla.\n"
    "Contraseñas: la del administrador de PostgreSQL en PGPASSWORD; la del usuario de la\n"
    "demostración en ZENTRA_DEMO_PASSWORD y la de add-user en ZENTRA_USER_PASSWORD, o se\n"
    "preguntan en la terminal sin mostrarlas.\n";

struct Args {
    QString command;
    QHash<QString, QString> options;
    bool createDatabase = false;
};

[[noreturn]] void Usage(const QString& problem = {})
{
    if (!problem.isEmpty()) std::cerr << "zentra-admin: " << problem.toStdString() << "\n";
    std::cerr << kUsage;
    std::exit(2);
}

Args Parse(const QStringList& argv)
{
    Args a;
    if (argv.size() < 2) Usage();
    a.command = argv[1];
    for (int i = 2; i < argv.size(); ++i) {
        const QString& key = argv[i];
        if (key == QLatin1String("--create-database")) {
            a.createDatabase = true;
            continue;
        }
        if (!key.startsWith(QLatin1String("--")) || i + 1 >= argv.size())
            Usage(QStringLiteral("opción incompleta: %1").arg(key));
        a.options.insert(key.mid(2), argv[++i]);
    }
    return a;
}

// From the environment, else from the terminal without echo; never from the command line.
QString Secret(const char* variable, const char* prompt)
{
    const QByteArray fromEnv = qgetenv(variable);
    if (!fromEnv.isEmpty()) return QString::fromUtf8(fromEnv);
    if (!isatty(STDIN_FILENO)) return {};
    std::cerr << prompt << std::flush;
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
    return QString::fromStdString(line);
}

ServerConfig Target(const Args& a)
{
    ServerConfig c;
    if (a.options.contains(QStringLiteral("sqlite"))) {
        c.engine = QStringLiteral("SQLITE");
        c.database = a.options.value(QStringLiteral("sqlite"));
        return c;
    }
    if (!a.options.contains(QStringLiteral("database")) || !a.options.contains(QStringLiteral("user")))
        Usage(QStringLiteral("indique --sqlite ARCHIVO o --database y --user de PostgreSQL"));
    c.engine = QStringLiteral("POSTGRESQL");
    c.host = a.options.value(QStringLiteral("pg-host"));
    c.port = a.options.value(QStringLiteral("pg-port"), QStringLiteral("5432")).toInt();
    c.database = a.options.value(QStringLiteral("database"));
    c.user = a.options.value(QStringLiteral("user"));
    c.password = QString::fromUtf8(qgetenv("PGPASSWORD"));
    return c;
}

void CreatePgDatabase(const ServerConfig& target)
{
    ServerConfig maintenance = target;
    maintenance.database = QStringLiteral("postgres");
    AdminConnection::Open(maintenance)->Driver().CreateDatabase(target.database);
}

std::unique_ptr<AdminConnection> OpenTarget(const Args& a, bool createSqlite)
{
    const ServerConfig target = Target(a);
    if (target.engine == QLatin1String("POSTGRESQL") && a.createDatabase) CreatePgDatabase(target);
    return AdminConnection::Open(target, createSqlite ? AdminConnection::SqliteFile::CreateNew
                                                      : AdminConnection::SqliteFile::MustExist);
}

int Run(const Args& a)
{
    const bool sqlite = a.options.contains(QStringLiteral("sqlite"));
    if (a.command == QLatin1String("install-demo")) {
        const QString password = Secret("ZENTRA_DEMO_PASSWORD", "Contraseña del usuario ADMIN de la demostración: ");
        if (password.isEmpty()) Usage(QStringLiteral("la contraseña de la demostración no puede estar vacía"));
        if (sqlite) {
            CreateDemoSqliteDatabase(a.options.value(QStringLiteral("sqlite")), password);
        } else {
            auto db = OpenTarget(a, false);
            InstallDemo(*db, password);
        }
        std::cout << "Demostración instalada; usuario " << kDemoAdminCode << ".\n";
        return 0;
    }
    if (a.command == QLatin1String("install-schema")) {
        auto db = OpenTarget(a, sqlite);
        std::cout << "Esquema en la versión " << db->ApplySchema() << ".\n";
        return 0;
    }
    if (a.command == QLatin1String("add-user")) {
        NewUser user;
        user.code = a.options.value(QStringLiteral("code"));
        user.name = a.options.value(QStringLiteral("name"), user.code);
        user.type = a.options.value(QStringLiteral("type"), QStringLiteral("US"));
        for (const QString& c : a.options.value(QStringLiteral("companies")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            user.companies.append(c.trimmed().toInt(&ok));
            if (!ok) Usage(QStringLiteral("empresa no válida: %1").arg(c));
        }
        if (user.code.isEmpty()) Usage(QStringLiteral("falta --code"));
        user.password = Secret("ZENTRA_USER_PASSWORD", "Contraseña del usuario: ");
        if (user.password.isEmpty()) Usage(QStringLiteral("la contraseña no puede estar vacía"));
        auto db = OpenTarget(a, false);
        db->ApplySchema();
        db->AddUser(user);
        std::cout << "Usuario " << user.code.toStdString() << " guardado.\n";
        return 0;
    }
    Usage(QStringLiteral("orden desconocida: %1").arg(a.command));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Args args = Parse(QCoreApplication::arguments());
    try {
        return Run(args);
    } catch (const Error& e) {
        std::cerr << "zentra-admin: " << e.Message().toStdString() << "\n";
        // An administrator may want the engine's own words.
        if (!e.Details().isEmpty()) std::cerr << "  Detalles: " << e.Details().toStdString() << "\n";
        return 1;
    }
}
