// zentra-admin: the administrator's command line for the databases of the suite.
#include "Backup.h"
#include "CalendarioHabil.h"
#include "DemoData.h"
#include "Error.h"
#include "ServerAdmin.h"
#include "ServerAddress.h"
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

using namespace zentra;

namespace {

// Runs one administrative command per invocation on a SQLite file or a PostgreSQL database. main
// parses the words into Args and Run picks the command; Target turns the options into a connection
// description, which OpenTarget opens, while backup and restore hand it on without opening it
// here. Options and passwords are mostly checked before a connection is opened, because Usage ends
// the process at once. The exit code is the contract with scripts: 0 for success, 1 for an Error
// caught in main, 2 for a wrong command line, 3 for a replication problem.
const char kUsage[] =
    "Uso:\n"
    "  zentra-admin install-demo   DESTINO\n"
    "  zentra-admin install-schema DESTINO\n"
    "  zentra-admin add-user       DESTINO --code CODIGO --name NOMBRE --type TIPO --companies 1,2\n"
    "  zentra-admin backup         DESTINO --to COPIA [--keep N]\n"
    "  zentra-admin restore        DESTINO --from COPIA\n"
    "  zentra-admin check-replication --pg-host H[,H2] [--pg-port P[,P2]] --database D --user U\n"
    "  zentra-admin holidays       DESTINO --to-year AAAA\n"
    "  zentra-admin procedure-rules DESTINO --company N [--separate-approver S|N] [--employer-pays-ley50 S|N]\n"
    "DESTINO:\n"
    "  --sqlite ARCHIVO                 (install-demo e install-schema crean el archivo)\n"
    "  --pg-host H [--pg-port P] --database D --user U [--create-database]\n"
    "--pg-host acepta la lista del servidor principal y sus réplicas (db1,db2) y --pg-port un puerto\n"
    "para todos o uno por servidor (5432,5433): la conexión va al que acepta escrituras, el principal.\n"
    "check-replication muestra las réplicas del principal (pg_stat_replication: estado, sincronía y\n"
    "retrasos) y termina con código 3 si ninguna réplica sincrónica está transmitiendo. Para que una\n"
    "grabación confirmada sobreviva a la pérdida del principal, este necesita\n"
    "  synchronous_standby_names = 'ANY 1 (nombre_de_la_replica)' y synchronous_commit = on\n"
    "(el nombre es el application_name de la réplica). U debe ser superusuario o miembro de pg_monitor.\n"
    "install-schema en una base de PostgreSQL existente la actualiza a la versión de este programa;\n"
    "U es el dueño de las tablas: los usuarios de la aplicación no pueden actualizarla.\n"
    "backup copia la base de datos mientras se trabaja en ella, verifica la copia y la deja en\n"
    "COPIA (un archivo nuevo, o una carpeta donde se nombra con la base y la hora), solo para su\n"
    "dueño; en PostgreSQL con pg_dump, como dueño de la base de datos. --keep N deja en la carpeta\n"
    "de la copia solo las N más recientes de esta base de datos (nunca borra otro archivo).\n"
    "restore pone la copia en lugar de la base de datos si nadie la tiene abierta; la anterior\n"
    "queda como ARCHIVO-antes-de-restaurar (SQLite) o BASE_antes_de_restaurar (PostgreSQL).\n"
    "holidays agrega a la tabla de festivos (GN_FESTI) los de Colombia, también los que se trasladan\n"
    "al lunes y los de Semana Santa, de los años siguientes al último que tiene hasta AAAA: con ellos\n"
    "se cuentan los 5 días hábiles para decidir una solicitud de anticipo.\n"
    "procedure-rules fija lo que la empresa N decide donde la ley deja lugar en el trámite de los\n"
    "anticipos: --separate-approver S (así viene) exige que apruebe un usuario distinto del que\n"
    "registró el anticipo; --employer-pays-ley50 S deja que la empresa pague ella misma anticipos\n"
    "del régimen de la Ley 50 con las cesantías del año en curso (N, así viene: los paga el fondo).\n"
    "Contraseñas: la del administrador de PostgreSQL en PGPASSWORD; la del usuario de la\n"
    "demostración en ZENTRA_DEMO_PASSWORD y la de add-user en ZENTRA_USER_PASSWORD, o se\n"
    "preguntan en la terminal sin mostrarlas.\n";

// The command line after Parse. The options are keyed without their leading dashes, so "--keep 5"
// becomes "keep" with the value "5"; the values stay text, and the code of each command converts
// and checks them. --create-database is the one option without a value, which is why it has a
// field of its own.
struct Args {
    QString command;
    QHash<QString, QString> options;
    bool createDatabase = false;
};

// Ends the process with code 2 instead of throwing, so main's handler does not see it and the
// callers need no return after it. std::exit does not destroy the local objects of the calling
// functions, so a connection or transaction open there would not be closed by its destructor; call
// it before such work has begun.
[[noreturn]] void Usage(const QString& problem = {})
{
    if (!problem.isEmpty()) std::cerr << "zentra-admin: " << problem.toStdString() << "\n";
    std::cerr << kUsage;
    std::exit(2);
}

Args Parse(const QStringList& argv)
{
    Args a;
    // The first word is the program's own name, so fewer than two words means that no command was
    // given.
    if (argv.size() < 2) Usage();
    // Help that was asked for goes to standard output with code 0, so it can be piped; the same
    // text after a mistake goes to standard error with code 2.
    if (argv[1] == QLatin1String("--help") || argv[1] == QLatin1String("-h")) {
        std::cout << "zentra-admin: la administración de las bases de datos de Zentra.\n" << kUsage;
        std::exit(0);
    }
    if (argv[1] == QLatin1String("--version")) {
        std::cout << "zentra-admin " ZENTRA_VERSION "\n";
        std::exit(0);
    }
    a.command = argv[1];
    for (int i = 2; i < argv.size(); ++i) {
        const QString& key = argv[i];
        if (key == QLatin1String("--create-database")) {
            a.createDatabase = true;
            continue;
        }
        // Every other word must be an option followed by its value. A stray word, or an option
        // that comes last, stops here; "--to" at the end, for instance, is reported as incomplete.
        if (!key.startsWith(QLatin1String("--")) || i + 1 >= argv.size())
            Usage(QStringLiteral("opción incompleta: %1").arg(key));
        // The index moves past the value here, so the loop continues at the next option. When an
        // option is repeated, the last value replaces the earlier one.
        a.options.insert(key.mid(2), argv[++i]);
    }
    return a;
}

// From the environment, else from the terminal without echo; never from the command line.
QString Secret(const char* variable, const char* prompt)
{
    const QByteArray fromEnv = qgetenv(variable);
    if (!fromEnv.isEmpty()) return QString::fromUtf8(fromEnv);
    // With no terminal to ask on, as in a scheduled job, the result is empty; the callers refuse
    // an empty password, so the job ends with a message instead of waiting for input.
    if (!isatty(STDIN_FILENO)) return {};
    // The prompt goes to standard error, which keeps it out of redirected output, and is flushed
    // because the next step waits for the keyboard.
    std::cerr << prompt << std::flush;
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    // Only the echo bit is cleared. Line editing stays on, so the administrator can still correct
    // the password before pressing Enter.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    // The settings saved before the prompt are put back; otherwise the shell would go on hiding
    // what is typed after the program ends. The Enter key was not echoed either, hence the line
    // break written next.
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
    return QString::fromStdString(line);
}

// Describes the database without connecting to it. --sqlite wins when PostgreSQL options are given
// as well; without it, both --database and --user are required.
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
    // --pg-host and --pg-port may each be a comma-separated list. The first server found goes into
    // host and port, and the others travel in moreHosts, so all three must be copied together.
    const ServerAddress address = ServerAddress::FromLists(a.options.value(QStringLiteral("pg-host")),
                                                           a.options.value(QStringLiteral("pg-port")));
    c.host = address.host;
    c.port = address.port;
    c.moreHosts = address.moreHosts;
    c.database = a.options.value(QStringLiteral("database"));
    c.user = a.options.value(QStringLiteral("user"));
    // The password comes from the environment only: unlike the passwords read by Secret, it is not
    // asked for on the terminal, and it stays empty when the variable is unset.
    c.password = QString::fromUtf8(qgetenv("PGPASSWORD"));
    return c;
}

// A PostgreSQL connection needs an existing database, so the new one is created from the server's
// "postgres" database with the same hosts, user and password. That connection is a temporary that
// ends with the statement, before OpenTarget connects to the new database.
void CreatePgDatabase(const ServerConfig& target)
{
    ServerConfig maintenance = target;
    maintenance.database = QStringLiteral("postgres");
    AdminConnection::Open(maintenance)->CreateDatabase(target.database);
}

// The common way to a connection for the commands that work on an open database. createSqlite lets
// install-schema start a new file; elsewhere the file must exist, so a mistyped path does not
// leave a new database behind. --create-database counts only for PostgreSQL and is carried out
// first, since the connection that follows needs the database.
std::unique_ptr<AdminConnection> OpenTarget(const Args& a, bool createSqlite)
{
    const ServerConfig target = Target(a);
    if (target.engine == QLatin1String("POSTGRESQL") && a.createDatabase) CreatePgDatabase(target);
    return AdminConnection::Open(target, createSqlite ? AdminConnection::SqliteFile::CreateNew
                                                      : AdminConnection::SqliteFile::MustExist);
}

// Seconds with a decimal comma; a lag the server has not measured (nothing to send of late) is 0.
QString Seconds(const QVariant& value)
{
    // The value is printed with three decimals: 1.5 becomes "1,500 s".
    const double s = value.isValid() ? value.toDouble() : 0.0;
    return QString::number(s, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" s");
}

// The primary's own view of its standbys. 0 when a synchronous standby streams, 3 when none does.
int CheckReplication(AdminConnection& db)
{
    if (db.Engine() != QLatin1String("POSTGRESQL"))
        Usage(QStringLiteral("check-replication es para un servidor PostgreSQL"));
    // Over a Unix socket inet_server_addr() is NULL, and COALESCE puts a readable text in its
    // place.
    const ResultSet where = db.Query(QStringLiteral(
        "SELECT COALESCE(host(inet_server_addr()), 'socket local'), inet_server_port(), current_database()"));
    const QVariantList w = where.rows.value(0);
    std::cout << "Servidor principal: " << w.value(0).toString().toStdString() << ":"
              << w.value(1).toString().toStdString() << ", base " << w.value(2).toString().toStdString() << "\n";
    QString names, commit;
    // reset_val is the value a RESET would return to, so a SET made within this session does not
    // distort the report. The rows may come in any order: the name in the first column decides
    // which of the two strings receives the value.
    for (const QVariantList& row : db.Query(QStringLiteral("SELECT name, reset_val FROM pg_settings WHERE name IN "
                                                           "('synchronous_standby_names', 'synchronous_commit')"))
                                       .rows)
        (row.value(0).toString() == QLatin1String("synchronous_commit") ? commit : names) = row.value(1).toString();
    std::cout << "synchronous_standby_names = '" << names.toStdString() << "'\n"
              << "synchronous_commit = " << commit.toStdString() << "\n";

    // The last column is the number of bytes of write-ahead log that the standby has yet to
    // replay. pg_current_wal_lsn() raises an error on a server in recovery, so this query works
    // only on the primary.
    const ResultSet standbys = db.Query(QStringLiteral(
        "SELECT application_name, COALESCE(host(client_addr), 'socket local'), state, sync_state, "
        "EXTRACT(EPOCH FROM write_lag), EXTRACT(EPOCH FROM flush_lag), EXTRACT(EPOCH FROM replay_lag), "
        "pg_wal_lsn_diff(pg_current_wal_lsn(), replay_lsn) FROM pg_stat_replication ORDER BY application_name"));
    std::cout << "Réplicas conectadas: " << standbys.rows.size() << "\n";
    bool synchronous = false, hidden = false;
    for (const QVariantList& r : standbys.rows) {
        // PostgreSQL lists the standbys to every user but leaves their details NULL for one
        // without the privilege to read them. That is noted in hidden rather than counted as a
        // standby that does not stream.
        if (!r.value(2).isValid()) {
            hidden = true;
            std::cout << "  " << r.value(0).toString().toStdString() << ": estado no visible para este usuario\n";
            continue;
        }
        const QString state = r.value(2).toString(), sync = r.value(3).toString();
        const bool streaming = state == QLatin1String("streaming");
        // "sync" is the state under priority-based synchronous replication and "quorum" the one
        // under an ANY list. "async" and "potential" do not count, since commits do not wait for
        // those standbys, and neither does a synchronous one that is still catching up.
        synchronous = synchronous || (streaming && (sync == QLatin1String("sync") || sync == QLatin1String("quorum")));
        std::cout << "  " << r.value(0).toString().toStdString() << " (" << r.value(1).toString().toStdString()
                  << "): estado " << state.toStdString() << ", sincronía " << sync.toStdString()
                  << "; retraso de escritura " << Seconds(r.value(4)).toStdString() << ", de vaciado "
                  << Seconds(r.value(5)).toStdString() << ", de aplicación " << Seconds(r.value(6)).toStdString()
                  << "; " << QString::number(r.value(7).toLongLong()).toStdString() << " bytes por aplicar\n";
    }

    QStringList problems;
    if (names.trimmed().isEmpty())
        problems << QStringLiteral("synchronous_standby_names está vacío: ninguna grabación espera a una réplica. "
                                   "Configure synchronous_standby_names = 'ANY 1 (nombre_de_la_replica)'.");
    // "on" waits until the standby has flushed the commit to disk, and "remote_apply" until it has
    // replayed it as well. The remaining values, such as "remote_write" or "local", promise less.
    if (commit != QLatin1String("on") && commit != QLatin1String("remote_apply"))
        problems << QStringLiteral("synchronous_commit es «%1»: las grabaciones no esperan a que la réplica las "
                                   "tenga en disco. Configure synchronous_commit = on.")
                        .arg(commit);
    // With hidden rows it is not known whether a synchronous standby streams, so the missing
    // privilege is reported instead of a conclusion that could be false.
    if (hidden)
        problems << QStringLiteral("Este usuario no ve el estado de las réplicas: use un superusuario o un miembro "
                                   "de pg_monitor.");
    else if (!synchronous)
        problems << QStringLiteral("Ninguna réplica sincrónica está transmitiendo: si el principal se pierde, lo "
                                   "guardado desde entonces no está en ninguna réplica, y con "
                                   "synchronous_standby_names configurado cada grabación espera a la réplica.");
    for (const QString& p : problems) std::cout << "PROBLEMA: " << p.toStdString() << "\n";
    // One problem is enough for code 3: an empty standby list or a weaker synchronous_commit fails
    // the check even while a standby is streaming.
    if (!problems.isEmpty()) return 3;
    std::cout << "Correcto: una réplica sincrónica recibe cada grabación antes de que se confirme.\n";
    return 0;
}

// The holidays of the years after the last one in the table, up to the year asked.
int ExtendHolidays(AdminConnection& db, const QString& until)
{
    bool ok = false;
    const int last = until.toInt(&ok);
    // The year is checked against the range the calendar supports before the schema or the table
    // is touched. Text that is not a number fails the same test.
    if (!ok || last < nmantce::PrimerAnoDeFestivos || last > nmantce::UltimoAnoDeFestivos)
        Usage(QStringLiteral("--to-year necesita un año entre %1 y %2")
                  .arg(nmantce::PrimerAnoDeFestivos)
                  .arg(nmantce::UltimoAnoDeFestivos));
    db.ApplySchema();
    const QVariant highest = db.Query(QStringLiteral("SELECT MAX(FEC_FEST) FROM GN_FESTI")).rows.value(0).value(0);
    // MAX gives one row even for an empty table, with NULL in it, and then the current year is the
    // start. Otherwise the year after the latest holiday is: with a last date in 2026 and
    // --to-year 2028, the years 2027 and 2028 are added. A year that already has a holiday at the
    // end of the table is taken as done and is not completed.
    const int first = highest.isValid() ? highest.toDateTime().date().year() + 1 : QDate::currentDate().year();
    int added = 0;
    // All the years or none.
    db.Begin();
    try {
        // A date already in the table keeps its row and its name, because ON CONFLICT skips it.
        // Dates are stored at midnight, so that the same day always gives the same key.
        for (const nmantce::Festivo& f : nmantce::FestivosDeLosAnos(first, last))
            added +=
                static_cast<int>(db.Execute(QStringLiteral("INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES (:F, :N) "
                                                           "ON CONFLICT (FEC_FEST) DO NOTHING"),
                                            {QDateTime(f.fecha, QTime(0, 0)), f.nombre}));
        db.Commit();
    } catch (...) {
        // The exception goes on to main after the rollback, so the administrator sees the cause
        // and the exit code is 1.
        db.Rollback();
        throw;
    }
    const ResultSet range = db.Query(QStringLiteral("SELECT MIN(FEC_FEST), MAX(FEC_FEST) FROM GN_FESTI"));
    std::cout << "Festivos agregados: " << added << ". La tabla tiene los años "
              << range.rows.value(0).value(0).toDateTime().date().year() << " a "
              << range.rows.value(0).value(1).toDateTime().date().year() << ".\n";
    return 0;
}

// What a company decided where the law leaves room in the procedure of the advances.
int ProcedureRules(AdminConnection& db, const Args& a)
{
    bool ok = false;
    const int company = a.options.value(QStringLiteral("company")).toInt(&ok);
    if (!ok) Usage(QStringLiteral("falta --company N"));
    // Reads one S or N option into *value and leaves *value as it was when the option is absent;
    // that is how a setting not mentioned survives. Spaces and lower case are accepted, so "s"
    // counts as S, and anything else ends the program.
    const auto yesNo = [&](const char* option, QString* value) {
        if (!a.options.contains(QString::fromLatin1(option))) return;
        *value = a.options.value(QString::fromLatin1(option)).trimmed().toUpper();
        if (*value != QLatin1String("S") && *value != QLatin1String("N"))
            Usage(QStringLiteral("--%1 es S o N").arg(QString::fromLatin1(option)));
    };
    db.ApplySchema();
    // A company that does not exist is reported by name before its rules are read or written.
    if (db.Query(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = :E"), {company})
            .rows.value(0)
            .value(0)
            .toInt()
        == 0)
        throw Error(QStringLiteral("No existe la empresa %1.").arg(company), ErrorCode::NotFound);
    const ResultSet now =
        db.Query(QStringLiteral("SELECT APR_DIST, ANT_CAUS FROM NM_PATRA WHERE COD_EMPR = :E"), {company});
    // The starting values are the company's stored ones, or S and N when it has no row yet. With S
    // and N stored, --employer-pays-ley50 S alone writes S and S: the first rule is kept.
    QString separate = now.rows.isEmpty() ? QStringLiteral("S") : now.rows[0].value(0).toString();
    QString employer = now.rows.isEmpty() ? QStringLiteral("N") : now.rows[0].value(1).toString();
    yesNo("separate-approver", &separate);
    yesNo("employer-pays-ley50", &employer);
    // Both columns are written each time, which is why the current values had to be read first.
    // Running the command without either option therefore stores the rules in force, creating the
    // row if there was none, and prints them.
    db.Execute(QStringLiteral(
                   "INSERT INTO NM_PATRA (COD_EMPR, APR_DIST, ANT_CAUS) VALUES (:E, :A, :C) "
                   "ON CONFLICT (COD_EMPR) DO UPDATE SET APR_DIST = excluded.APR_DIST, ANT_CAUS = excluded.ANT_CAUS"),
               {company, separate, employer});
    std::cout << "Empresa " << company << ": aprueba un usuario distinto del que registra: " << separate.toStdString()
              << "; la empresa paga anticipos de la Ley 50: " << employer.toStdString() << ".\n";
    return 0;
}

// Compares the command with each known name and returns the exit code. Each branch ends by
// returning, so a command that reaches the end is unknown.
int Run(const Args& a)
{
    const bool sqlite = a.options.contains(QStringLiteral("sqlite"));
    if (a.command == QLatin1String("install-demo")) {
        const QString password = Secret("ZENTRA_DEMO_PASSWORD", "Contraseña del usuario ADMIN de la demostración: ");
        // Checked before the database is opened or created, so a missing password leaves nothing
        // behind.
        if (password.isEmpty()) Usage(QStringLiteral("la contraseña de la demostración no puede estar vacía"));
        if (sqlite) {
            CreateDemoSqliteDatabase(a.options.value(QStringLiteral("sqlite")), password);
        } else {
            // Only PostgreSQL gets here, as the SQLite demonstration is made by a function of its
            // own from the file's path.
            auto db = OpenTarget(a, false);
            InstallDemo(*db, password);
        }
        std::cout << "Demostración instalada; usuario " << kDemoAdminCode << ".\n";
        return 0;
    }
    if (a.command == QLatin1String("install-schema")) {
        // The file is created only when --sqlite was given; for PostgreSQL an existing database is
        // brought up to date, or a new one with --create-database.
        auto db = OpenTarget(a, sqlite);
        std::cout << "Esquema en la versión " << db->ApplySchema() << ".\n";
        return 0;
    }
    if (a.command == QLatin1String("add-user")) {
        NewUser user;
        user.code = a.options.value(QStringLiteral("code"));
        // Without --name the user's code serves as the name, and without --type the type is "US".
        user.name = a.options.value(QStringLiteral("name"), user.code);
        user.type = a.options.value(QStringLiteral("type"), QStringLiteral("US"));
        for (const QString& c :
             a.options.value(QStringLiteral("companies")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            // Empty parts are skipped and spaces trimmed, so "1, 2," gives 1 and 2. A part that is
            // not a number is appended as 0 first, but Usage then ends the program before the list
            // is used. Without --companies the list stays empty.
            user.companies.append(c.trimmed().toInt(&ok));
            if (!ok) Usage(QStringLiteral("empresa no válida: %1").arg(c));
        }
        if (user.code.isEmpty()) Usage(QStringLiteral("falta --code"));
        user.password = Secret("ZENTRA_USER_PASSWORD", "Contraseña del usuario: ");
        if (user.password.isEmpty()) Usage(QStringLiteral("la contraseña no puede estar vacía"));
        auto db = OpenTarget(a, false);
        // The tables are brought to this program's version before the user is written to them.
        db->ApplySchema();
        db->AddUser(user);
        std::cout << "Usuario " << user.code.toStdString() << " guardado.\n";
        return 0;
    }
    if (a.command == QLatin1String("backup")) {
        BackupRequest request;
        request.to = a.options.value(QStringLiteral("to"));
        if (request.to.isEmpty()) Usage(QStringLiteral("falta --to"));
        if (a.options.contains(QStringLiteral("keep"))) {
            bool ok = false;
            request.keep = a.options.value(QStringLiteral("keep")).toInt(&ok);
            // keep is set only when the option is present; otherwise the request's own default
            // stands. Zero and negative numbers are refused, so at least one copy is always asked
            // to be kept.
            if (!ok || request.keep < 1) Usage(QStringLiteral("--keep necesita un número mayor que 0"));
        }
        const BackupOutcome done = MakeBackup(Target(a), request);
        std::cout << "Copia de seguridad verificada en " << done.file.toStdString() << " ("
                  << QLocale(QLocale::Spanish, QLocale::Colombia).toString(done.bytes).toStdString() << " bytes).\n";
        for (const QString& old : done.removed) std::cout << "Se borró la copia antigua " << old.toStdString() << ".\n";
        return 0;
    }
    if (a.command == QLatin1String("restore")) {
        const QString from = a.options.value(QStringLiteral("from"));
        if (from.isEmpty()) Usage(QStringLiteral("falta --from"));
        const RestoreOutcome done = RestoreBackup(Target(a), from);
        const BackupRecord& r = done.record;
        // The author of the copy is shown as the role "desde" the account when a role was
        // recorded, and as the account alone when not.
        std::cout << "Restaurada la copia del " << r.made.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString()
                  << " (hecha por "
                  << (r.role.isEmpty() ? r.account : r.role + QStringLiteral(" desde ") + r.account).toStdString()
                  << " en " << r.computer.toStdString() << ", versión " << r.schemaVersion << " del esquema).\n";
        if (!done.previous.isEmpty())
            std::cout << "La base de datos que había quedó como " << done.previous.toStdString() << ".\n";
        return 0;
    }
    if (a.command == QLatin1String("holidays")) {
        if (!a.options.contains(QStringLiteral("to-year"))) Usage(QStringLiteral("falta --to-year AAAA"));
        auto db = OpenTarget(a, false);
        return ExtendHolidays(*db, a.options.value(QStringLiteral("to-year")));
    }
    if (a.command == QLatin1String("procedure-rules")) {
        auto db = OpenTarget(a, false);
        return ProcedureRules(*db, a);
    }
    if (a.command == QLatin1String("check-replication")) {
        // Refused here before a connection is opened; CheckReplication checks the engine again on
        // the connection itself.
        if (sqlite) Usage(QStringLiteral("check-replication es para un servidor PostgreSQL"));
        auto db = OpenTarget(a, false);
        return CheckReplication(*db);
    }
    Usage(QStringLiteral("orden desconocida: %1").arg(a.command));
}

}  // namespace

// The application object must exist before Parse, since QCoreApplication::arguments() depends on
// it. Parse is outside the try block because it reports its problems through Usage, which exits.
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
