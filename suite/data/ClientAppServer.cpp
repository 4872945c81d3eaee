/*
 * Answers the requests of one connection, either from the answers the connection already keeps or
 * by passing them to the session's server. A question becomes a byte key first; a kept answer is
 * returned, otherwise the question is noted while the connection asks ahead, or sent and its
 * answer kept. Requests that may change something call Writing() first, which throws while asking
 * ahead, and then drop the answers they may have made untrue before the server is called. The
 * store of answers and the asking-ahead mark belong to the SDCOMConnection; this class holds only
 * the pointer to it.
 */
#include "ClientAppServer.h"
#include "SDCOMConnection.h"
#include <QRegularExpression>

namespace zentra {

namespace {

// Copies the value's memory as it stands, so T must be a plain type without padding. The bytes
// follow the machine's own order, which suits a key that lives only in memory.
template <typename T>
void AddBytes(QByteArray& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A text with its length first, so no text can run into the next value.
void AddText(QByteArray& key, const QByteArray& utf8)
{
    // Without the length "ab","c" and "a","bc" would both give abc; with it they give 2ab1c and
    // 1a2bc.
    AddBytes(key, static_cast<qint64>(utf8.size()));
    key += utf8;
}

// A value as its type and its exact contents: two keys are equal only for equal questions.
void AddValue(QByteArray& key, const QVariant& value)
{
    const int type = value.metaType().id();
    // The type goes first, so the integer 1, the double 1.0 and the text "1" make three different
    // keys.
    AddBytes(key, type);
    switch (type) {
    case QMetaType::UnknownType: break;
    // Compared by its bits: 0.0 and -0.0 make two keys, which costs a second request but cannot
    // give a wrong answer.
    case QMetaType::Double: AddBytes(key, value.toDouble()); break;
    case QMetaType::Float: AddBytes(key, value.toFloat()); break;
    // Widened to 64 bits so that one line serves the signed types; the type written before still
    // keeps them apart.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: AddBytes(key, value.toLongLong()); break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool: AddBytes(key, value.toULongLong()); break;
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        // The ISO text of a local time carries no zone mark, so the time spec is added.
        // Milliseconds are kept, or two moments of the same second would share an answer.
        AddText(key, when.toString(Qt::ISODateWithMs).toUtf8() + '@' + QByteArray::number(int(when.timeSpec())));
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = value.toList();
        // The count shows where a list ends: without it [[1], 2] and [[1, 2]] would give the same
        // bytes.
        AddBytes(key, static_cast<qint64>(items.size()));
        for (const QVariant& item : items) AddValue(key, item);
        break;
    }
    case QMetaType::QByteArray: AddText(key, value.toByteArray()); break;
    default: AddText(key, value.toString().toUtf8()); break;
    }
}

// Takes all that looks like an identifier, even inside quoted text: "a.cod_empl" gives A and
// COD_EMPL. Words that are no tables only make a write forget more than it must.
QSet<QString> Words(const QString& statement)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_$]*"));
    QSet<QString> words;
    for (auto it = word.globalMatch(statement); it.hasNext();) words.insert(it.next().captured().toUpper());
    return words;
}

// The table one data-changing statement writes: INSERT INTO t, UPDATE t, DELETE FROM t; empty for
// anything else (which may change anything).
QString WrittenTable(const QString& statement)
{
    // One closing semicolon at most: "UPDATE gn_notas SET x = 1;" gives gn_notas, while "DELETE
    // FROM a; DELETE FROM b" does not match and counts as a change to anything. A semicolon inside
    // a quoted value has the same effect.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+([A-Za-z_][A-Za-z0-9_$]*)\\b[^;]*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QByteArray ReusedAnswers::OpenKey(const QString& provider, const ParsedSql& sql, const QVariantList& values)
{
    QByteArray key;
    key.reserve(64 + sql.Text().size() + 16 * values.size());
    // The first letter keeps statements apart from functions, whose keys begin with F; KeepFailure
    // reads it back to know which kind failed. The statement text below keeps its case, since
    // quoted values in it may differ by case alone.
    key += 'O';
    AddText(key, provider.toLower().toUtf8());
    AddText(key, sql.Text().toUtf8());
    for (const QVariant& v : values) AddValue(key, v);
    return key;
}

QByteArray ReusedAnswers::FunctionKey(const QString& name, const QVariant& args)
{
    QByteArray key = "F";
    AddText(key, name.toLower().toUtf8());
    AddValue(key, args);
    return key;
}

// The pointer belongs to the store and ends with the next Forget, ForgetAll or Keep that removes
// the answer, so callers copy what they need at once.
const ReusedAnswers::Answer* ReusedAnswers::Find(const QByteArray& key) const
{
    const auto it = m_answers.constFind(key);
    return it == m_answers.constEnd() ? nullptr : it->get();
}

// A function that does not say what it reads counts as reading every table. A statement is judged
// by its words, so a column named like the table is enough to drop the answer.
bool ReusedAnswers::Answer::Reads(const QString& table) const
{
    if (function) return !tablesKnown || tables.contains(table);
    if (!m_words) m_words = Words(statement);
    return m_words->contains(table);
}

// An answer already kept under the same key is replaced. A function gets no statement, because
// Reads judges it by its tables.
void ReusedAnswers::Keep(const QByteArray& key, const QString& statement, Answer answer)
{
    if (!answer.function) answer.statement = statement;
    m_answers.insert(key, std::make_shared<const Answer>(std::move(answer)));
}

void ReusedAnswers::KeepRows(const QByteArray& key, const QString& statement, const ResultSet& rows)
{
    // 1000 rows are kept, 1001 are not; the caller still has its rows, and the same question goes
    // to the server again next time.
    if (rows.rows.size() > kRowsKept) return;
    Answer a;
    a.rows = rows;
    Keep(key, statement, std::move(a));
}

void ReusedAnswers::KeepFailure(const QByteArray& key, const QString& statement, const Error& failure)
{
    Answer a;
    a.failure = std::make_shared<const Error>(failure);
    // No tables are given for a failed function, so tablesKnown stays false and a write to any
    // table drops the failure.
    a.function = key.startsWith('F');
    Keep(key, statement, std::move(a));
}

void ReusedAnswers::KeepFunction(const QByteArray& key, int functionResult, const QVariant& result,
                                 const QString& error, const QStringList& tables)
{
    Answer a;
    a.function = true;
    a.functionResult = functionResult;
    a.result = result;
    a.error = error;
    // An empty list means unknown, not that the function reads nothing.
    a.tablesKnown = !tables.isEmpty();
    for (const QString& t : tables) a.tables.insert(t.toUpper());
    Keep(key, QString(), std::move(a));
}

void ReusedAnswers::Forget(const QString& table)
{
    const QString name = table.toUpper();
    // erase already returns the next position, so the iterator advances by itself only past an
    // answer that stays.
    for (auto it = m_answers.begin(); it != m_answers.end();) {
        if ((*it)->Reads(name)) it = m_answers.erase(it);
        else ++it;
    }
}

// ---------------------------------------------------------------- the server as the connection sees it

IAppServer& ClientAppServer::Server() const
{
    // AppServer() connected before handing this out.
    return *m_connection->m_server;
}

// Callers run this before they touch the kept answers or the server, so a refused request leaves
// both as they were.
void ClientAppServer::Writing() const
{
    if (m_connection->m_askingAhead) throw AskedAheadEnd();
}

QString ClientAppServer::UserCode() const { return Server().UserCode(); }
QString ClientAppServer::UserType() const { return Server().UserType(); }

void ClientAppServer::SetCompany(int company)
{
    Writing();
    // The keys do not hold the company, so answers got under the former one could be taken for the
    // new one's.
    m_connection->m_answers.ForgetAll();
    Server().SetCompany(company);
}

ResultSet ClientAppServer::Open(const QString& provider, const ParsedSql& sql, const QVariantList& values)
{
    SDCOMConnection& c = *m_connection;
    // Outside both modes the question goes straight through, without the cost of building a key.
    if (!c.Reusing() && !c.m_askingAhead) return Server().Open(provider, sql, values);
    const QByteArray key = ReusedAnswers::OpenKey(provider, sql, values);
    if (const ReusedAnswers::Answer* known = c.m_answers.Find(key)) {
        // Thrown as a copy, so the kept failure can answer the same question again.
        if (known->failure) throw Error(*known->failure);
        return known->rows;
    }
    if (c.m_askingAhead) {
        // The caller goes on with no rows, so that its further questions can be noted too; this
        // empty result is not kept as an answer.
        c.NoteIfUnknown(Question{provider, sql, values, QString(), QVariant()});
        return ResultSet();
    }
    ResultSet rows = Server().Open(provider, sql, values);
    c.m_answers.KeepRows(key, sql.Text(), rows);
    return rows;
}

std::vector<Reply> ClientAppServer::AskMany(const std::vector<Question>& questions)
{
    // A batch is neither looked up nor kept here, and since it would reach the server it ends the
    // work asked ahead.
    Writing();
    return Server().AskMany(questions);
}

bool ClientAppServer::AsksManyAtOnce() const { return Server().AsksManyAtOnce(); }
void ClientAppServer::ShareReads(bool on) noexcept { Server().ShareReads(on); }

bool ClientAppServer::IsQueryFunction(const QString& name) const { return Server().IsQueryFunction(name); }
QStringList ClientAppServer::QueryFunctionTables(const QString& name) const
{
    return Server().QueryFunctionTables(name);
}

qint64 ClientAppServer::ApplyUpdate(const QString& provider, const RowDelta& delta)
{
    Writing();
    // Forgotten before the write, so that no old answer remains if the server throws.
    m_connection->m_answers.Forget(delta.table);
    return Server().ApplyUpdate(provider, delta);
}

void ClientAppServer::ApplyUpdateDeferred(const QString& provider, const RowDelta& delta)
{
    Writing();
    m_connection->m_answers.Forget(delta.table);
    Server().ApplyUpdateDeferred(provider, delta);
}

QVariant ClientAppServer::EjecutarSQL(QVariant& sql, QVariant& rowsAffected, QString& error)
{
    Writing();
    // The statement is the first item of the list. An empty list gives an empty text, hence no
    // table, and everything is forgotten.
    const QString table = WrittenTable(sql.toList().value(0).toString());
    if (table.isEmpty()) m_connection->m_answers.ForgetAll();
    else m_connection->m_answers.Forget(table);
    return Server().EjecutarSQL(sql, rowsAffected, error);
}

void ClientAppServer::BuscarPathProgramaArreglo(QVariant& names, const QString& user, QString& userType,
                                                QString& userCode, QVariant& result)
{
    Writing();
    Server().BuscarPathProgramaArreglo(names, user, userType, userCode, result);
}

int ClientAppServer::ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result, QString& error)
{
    SDCOMConnection& c = *m_connection;
    // Outside both modes even a function that only reads is treated as a possible write.
    const bool query = (c.Reusing() || c.m_askingAhead) && Server().IsQueryFunction(name);
    if (!query) {
        Writing();
        c.m_answers.ForgetAll();
        return Server().ExecRemoteFunction(name, args, result, error);
    }
    const QByteArray key = ReusedAnswers::FunctionKey(name, args);
    if (const ReusedAnswers::Answer* known = c.m_answers.Find(key)) {
        if (known->failure) throw Error(*known->failure);
        result = known->result;
        error = known->error;
        return known->functionResult;
    }
    if (c.m_askingAhead) {
        c.NoteIfUnknown(Question{QString(), ParsedSql(), {}, name, args});
        // Both outputs are set, so the caller cannot take values left from an earlier call for
        // this one's.
        result = QVariant();
        error.clear();
        return -1;
    }
    const int code = Server().ExecRemoteFunction(name, args, result, error);
    // The code and the error text are kept with the result, so a repeated call reports the same
    // outcome. If the server throws, this line is not reached and nothing is kept.
    c.m_answers.KeepFunction(key, code, result, error, Server().QueryFunctionTables(name));
    return code;
}

void ClientAppServer::BeginTransaction()
{
    Writing();
    m_connection->m_answers.ForgetAll();
    Server().BeginTransaction();
}

void ClientAppServer::CommitTransaction()
{
    Writing();
    m_connection->m_answers.ForgetAll();
    Server().CommitTransaction();
}

void ClientAppServer::RollbackTransaction()
{
    Writing();
    // What was read inside the transaction may show changes that the rollback undoes.
    m_connection->m_answers.ForgetAll();
    Server().RollbackTransaction();
}

bool ClientAppServer::InTransaction() const { return Server().InTransaction(); }
QString ClientAppServer::TakeReplicationWarning() { return Server().TakeReplicationWarning(); }

void ClientAppServer::LockContractForSave(int company, double employee, const QString& contract)
{
    Writing();
    // Until the lock is held another session may change what was read before, so it has to be
    // asked anew afterwards.
    m_connection->m_answers.ForgetAll();
    Server().LockContractForSave(company, employee, contract);
}

void ClientAppServer::SerializeNumbering(int company)
{
    Writing();
    m_connection->m_answers.ForgetAll();
    Server().SerializeNumbering(company);
}

void ClientAppServer::LockContractForSaveDeferred(int company, double employee, const QString& contract)
{
    Writing();
    m_connection->m_answers.ForgetAll();
    Server().LockContractForSaveDeferred(company, employee, contract);
}

void ClientAppServer::SerializeNumberingDeferred(int company)
{
    Writing();
    m_connection->m_answers.ForgetAll();
    Server().SerializeNumberingDeferred(company);
}

QString ClientAppServer::LastErrorDetails() const { return Server().LastErrorDetails(); }
qint64 ClientAppServer::RequestCount() const { return Server().RequestCount(); }

}  // namespace zentra
