/*
 * Fills an empty database with demo companies, an administrator, and advances in several states
 * with generated papers. CreateDemoSqliteDatabase makes a new file and hands its connection to
 * InstallDemo, which applies the schema and then loads the script, logo, cities, counters and
 * administrator in one transaction. After that commit, InstallDemoProcedures updates the advances,
 * each save in a transaction of its own. A failure there leaves the companies in place, so a
 * further InstallDemo on that database is refused; the SQLite path deletes the file instead.
 */
#include "DemoData.h"
#include "AdminDriver.h"
#include "EmbeddedSql.h"
#include "Error.h"
#include "SqlTransaction.h"
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <initializer_list>

namespace zentra {

QString DemoLogoBase64()
{
    // 96x40 PNG: a white "Z" and two amber bars on navy.
    return QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAGAAAAAoEAIAAADeYbQtAAAB+"
        "UlEQVR42u2bK08DQRRGZwnBIEhAFENoqME0CASmCQkEg2AFwRFEqUEiEJSHIIBB9A9ABRZVgyGgMAhEU4Mh2QREKyoqMDUgpmJhU7Kd6T4mc46"
        "cUrplDne+e7d1Zk82yofbAkCJEf4EgECAQIBAgEAACAQIBKYwqvNk77HWusyb8lazq26m3GDLqUADc71SW3jeYrNTJNDU+8TYeNUUdc6davP+"
        "lM1O0RHWznW6X8Vszs2Uf8kk1/vpJR8NKvj/s16924+jitp1ok7UOGm+F6aTsRazOzMX+35lwaIMhDpWdGFRcPxdnF4/"
        "E0K0xF1S6jQOdpce3mxTIX9187I2b7BAUp3Sk1svDKyODMttp9Ok6lhYgWR8LnluvVBRU4ewbHUGos9CIMWqox+W2UJLjzCdqhN1n6UWJ4P/"
        "HsErDK73+0m1Vxnu7w9DAnMgnbBMi251BaLPQiD6LIg3REt16LOoQImFZSFEV8R6bJk7idaP/"
        "ymqQNzP4gjTCsuog0AJ9FlsiaUC9fosDXUIyyYytEGiTuIx5ePu4ae6w5r/"
        "hp9oGyyQDepAJEcYt0Jh4DmQLJ57c5uTy59C6XODkt58yBNCxPTNMqpdKiqQVEctLAMCCdQBrSPMP+jz9wLBb3Xpr/dbCX/U/"
        "lmM+ZYIbTxAlF0YAAIBAkFy/ADCWYezeTre/gAAAABJRU5ErkJggg==");
}

QByteArray DemoDocumentPdf(const QString& text)
{
    QByteArray line = text.toLatin1();
    // Parentheses delimit a PDF string, so they are escaped. The backslash is doubled first; done
    // last, it would also double the ones just added. For example, a(b) becomes a\(b\).
    line.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    const QByteArray stream = "BT /F1 18 Tf 60 760 Td (" + line + ") Tj ET";
    // An object's number is its place here plus one, and the references count on it: 4 0 R in the
    // page is the fourth item, the stream. Moving an item means renumbering them.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs each object's byte offset, taken before the object is
        // appended. The header is 9 bytes long, so the first entry is 0000000009.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is 6 for 5 objects because entry 0, the head of the free list, is listed too. PDF
    // fixes every entry at 20 bytes, so the blank before each line feed must stay.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

namespace {

// The clerks' work on the demo's advances, one save at a time.
void InstallDemoProcedures(AdminConnection& db, const QString& adminCode)
{
    // Read once, so that the dates counted back from it agree even if midnight passes during the
    // installation.
    const QDate today = QDate::currentDate();
    const auto day = [&](int daysAgo) { return QDateTime(today.addDays(-daysAgo), QTime(0, 0)); };
    const auto step = [&](const QString& sql, const QVariantList& values) {
        SqlTransaction transaction(AdminDriver::Of(db));
        db.Execute(sql, values);
        transaction.Commit();
    };
    // The set clause becomes part of the SQL text, so it must hold no percent sign followed by a
    // digit, which the later arg calls would replace. Its values are bound in the order the clause
    // names them, :V before :F.
    const auto procedure = [&](int company, int advance, const QString& set, const QVariantList& values) {
        step(QStringLiteral("UPDATE NM_ANTDE SET %1 WHERE COD_EMPR = %2 AND RMT_ANTI = %3")
                 .arg(set)
                 .arg(company)
                 .arg(advance),
             values);
    };
    const auto document = [&](int company, int advance, const char* purpose, const char* requirement, int daysOld,
                              const QString& file, const QString& text) {
        const QByteArray pdf = DemoDocumentPdf(text);
        // The row is selected from the advance itself, so if no advance matches, nothing is
        // inserted and SQL reports no error. NRO_SOPO is the number of papers already there plus
        // one: the second paper finds one and gets 2. Size and SHA-256 are those of the raw PDF,
        // while CON_ARCH holds base64, so a reader must decode it before comparing.
        step(QStringLiteral(
                 "INSERT INTO NM_ANSOP (ID_ANTI, NRO_SOPO, COD_EMPR, RMT_ANTI, COD_DEST, COD_REQU, FEC_DOCU, USU_RECI, "
                 "FEC_RECI, NOM_ARCH, TIP_ARCH, TAM_ARCH, SHA_ARCH, CON_ARCH) "
                 "SELECT ID_ANTI, (SELECT COUNT(*) FROM NM_ANSOP S WHERE S.ID_ANTI = D.ID_ANTI) + 1, COD_EMPR, "
                 "RMT_ANTI, "
                 ":DEST, :REQU, :FDOC, :USU, :FREC, :ARCH, 'PDF', :TAM, :SHA, :CON FROM NM_ANTDE D "
                 "WHERE COD_EMPR = :EMPR AND RMT_ANTI = :RMT"),
             {QString::fromLatin1(purpose), QString::fromLatin1(requirement), day(daysOld), adminCode,
              QDateTime::currentDateTime(), file, static_cast<int>(pdf.size()),
              QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()),
              QString::fromLatin1(pdf.toBase64()), company, advance});
    };
    // Without a reason the default QVariant is bound as NULL, so the move also clears any earlier
    // MOT_TRAM.
    const auto state = [&](int company, int advance, const char* to, const QVariant& reason = QVariant()) {
        procedure(company, advance, QStringLiteral("EST_TRAM = :E, MOT_TRAM = :M"), {QString::fromLatin1(to), reason});
    };

    // Company 1, advance 1: a house bought by the worker, approved, paid by the fund (Ley 50).
    procedure(1, 1,
              QStringLiteral(
                  "COD_DEST = 'VIV_COMPRA', REG_CESA = 'L', PAG_ANTI = 'F', NIT_FOND = '800144331-3', "
                  "NOM_FOND = 'FONDO DE CESANTIAS DE DEMOSTRACION', NOM_BENE = 'CARLOS ANDRES RAMIREZ GOMEZ', "
                  "DOC_BENE = '1010123456', PAR_BENE = 'T', REF_BIEN = '50C-1234567', VAL_SOPO = :V, FEC_SOLI = :F"),
              {1500000.0, day(12)});
    // The papers are dated before the request (14 and 20 days ago against 12) and are stored
    // before the state moves.
    document(1, 1, "VIV_COMPRA", "PROMESA", 14, QStringLiteral("promesa-compraventa.pdf"),
             QStringLiteral("Promesa de compraventa - demostracion"));
    document(1, 1, "VIV_COMPRA", "TRADICION", 20, QStringLiteral("certificado-tradicion.pdf"),
             QStringLiteral("Certificado de tradicion y libertad 50C-1234567 - demostracion"));
    state(1, 1, "V");
    state(1, 1, "A");
    // Advance 2: the tuition of the worker's child, paid by the fund, the letter delivered.
    procedure(
        1, 2,
        QStringLiteral(
            "COD_DEST = 'EDU_MATRICULA', REG_CESA = 'L', PAG_ANTI = 'F', NIT_FOND = '800144331-3', "
            "NOM_FOND = 'FONDO DE CESANTIAS DE DEMOSTRACION', NOM_BENE = 'SOFIA RAMIREZ', DOC_BENE = '1012345678', "
            "PAR_BENE = 'H', REF_BIEN = 'NIT 860012345 INGENIERIA CIVIL 2026-2', VAL_SOPO = :V, FEC_SOLI = :F"),
        {850000.5, day(30)});
    document(1, 2, "EDU_MATRICULA", "MATRICULA", 31, QStringLiteral("recibo-matricula.pdf"),
             QStringLiteral("Recibo de matricula - demostracion"));
    document(1, 2, "EDU_MATRICULA", "RECONOCIMIENTO", 31, QStringLiteral("resolucion-institucion.pdf"),
             QStringLiteral("Reconocimiento oficial de la institucion - demostracion"));
    document(1, 2, "EDU_MATRICULA", "PARENTESCO", 31, QStringLiteral("registro-civil.pdf"),
             QStringLiteral("Registro civil de nacimiento - demostracion"));
    state(1, 2, "V");
    state(1, 2, "A");
    state(1, 2, "E");
    // Advance 3: a repair requested two days ago, its documents still to come.
    procedure(1, 3, QStringLiteral("COD_DEST = 'VIV_MEJORA', REG_CESA = 'L', PAG_ANTI = 'F', FEC_SOLI = :F"), {day(2)});
    // Company 2, advance 1: verified and waiting for approval past its term.
    procedure(2, 1,
              QStringLiteral(
                  "COD_DEST = 'VIV_HIPOTECA', REG_CESA = 'T', PAG_ANTI = 'E', NOM_BENE = 'ANA LUCIA TORRES VEGA', "
                  "DOC_BENE = '1020304050', PAR_BENE = 'T', REF_BIEN = '50N-7654321', VAL_SOPO = :V, FEC_SOLI = :F"),
              {1200000.0, day(14)});
    // Here the papers are newer than the request, 10 days old against 14, and the state stops at
    // V.
    document(2, 1, "VIV_HIPOTECA", "TRADICION", 10, QStringLiteral("certificado-tradicion.pdf"),
             QStringLiteral("Certificado de tradicion y libertad 50N-7654321 - demostracion"));
    document(2, 1, "VIV_HIPOTECA", "HIPOTECA", 10, QStringLiteral("extracto-credito.pdf"),
             QStringLiteral("Extracto del credito hipotecario - demostracion"));
    state(2, 1, "V");
    // Advance 2: rejected.
    procedure(2, 2, QStringLiteral("COD_DEST = 'VIV_LOTE', FEC_SOLI = :F"), {day(20)});
    // The one move that gives a reason; it goes straight to R, with no V first and no papers
    // stored.
    state(2, 2, "R", QStringLiteral("EL LOTE NO ES PARA VIVIENDA SEGUN EL CERTIFICADO DE USO DEL SUELO"));
}

}  // namespace

void InstallDemo(AdminConnection& db, const QString& adminPassword, const QString& adminCode,
                 HashStrength strength)
{
    if (adminPassword.isEmpty())
        throw Error(QStringLiteral("La contraseña del administrador de la demostración no puede estar "
                                   "vacía."),
                    ErrorCode::Validation);
    db.ApplySchema();
    if (db.Query(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).rows.value(0).value(0).toLongLong() > 0)
        throw Error(QStringLiteral("La base de datos ya tiene empresas; la demostración solo se instala "
                                   "en una base vacía."),
                    ErrorCode::General);
    // SQLite's history names the connection's user: the demo's administrator, not the account.
    SqlDriver& driver = AdminDriver::Of(db);
    driver.SetSessionUser(adminCode);
    SqlTransaction transaction(driver);
    db.RunScript(QString::fromUtf8(embedded::kDemoScript));
    // No WHERE is needed, here or in the statements that follow: the check above found no
    // companies, so those present now came with the script.
    db.Execute(QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = :LOGO"), {DemoLogoBase64()});
    // The city the letters are dated in: a column of a later schema version than the script's rows.
    db.Execute(
        QStringLiteral("UPDATE GN_EMPRE SET CIU_EMPR = CASE COD_EMPR WHEN 2 THEN 'Bogotá D.C.' ELSE 'Medellín' END"));
    // Their documents' counters, none handed out yet (a company gets its row on its first print too).
    db.Execute(
        QStringLiteral("INSERT INTO NM_CORCA (COD_EMPR, NRO_CART, NRO_COMP) SELECT COD_EMPR, 0, 0 FROM GN_EMPRE"));
    NewUser admin;
    admin.code = adminCode;
    admin.name = QStringLiteral("ADMINISTRADOR DE LA DEMOSTRACION");
    admin.type = QStringLiteral("AD");
    admin.password = adminPassword;
    admin.companies = {1, 2};
    admin.strength = strength;
    db.AddUser(admin);
    transaction.Commit();
    // Must follow the commit, since each of its steps opens a transaction of its own on this same
    // connection.
    InstallDemoProcedures(db, adminCode);
}

void CreateDemoSqliteDatabase(const QString& file, const QString& adminPassword, HashStrength strength)
{
    // InstallDemo makes the same check, but only once the file exists; testing here refuses before
    // anything is created.
    if (adminPassword.isEmpty())
        throw Error(QStringLiteral("La contraseña del administrador de la demostración no puede estar "
                                   "vacía."),
                    ErrorCode::Validation);
    ServerConfig config;
    config.engine = QStringLiteral("SQLITE");
    config.database = file;
    // Stays outside the try: if this throws, for instance because the file already exists, the
    // clean-up below must not run, or it would delete a database that was there before.
    std::unique_ptr<AdminConnection> db = AdminConnection::Open(config, AdminConnection::SqliteFile::CreateNew);
    try {
        InstallDemo(*db, adminPassword, QString::fromLatin1(kDemoAdminCode), strength);
    } catch (...) {
        // The connection is closed before the files are removed, since SQLite could still hold or
        // write them. The suffixed names are its write-ahead log, shared memory and rollback
        // journal, which may not exist.
        db.reset();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QLatin1String(suffix));
        throw;
    }
}

}  // namespace zentra
