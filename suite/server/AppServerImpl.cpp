/*
 * Serves one client's requests over a single SqlDriver and keeps the state of its transaction.
 * AppServerImpl's statements run through Serve, which counts the request, refuses it once the
 * transaction has failed, and on an exception rolls back through Undo; for a batch, AskMany does
 * the same bookkeeping itself. A failed transaction stays open in name until CommitTransaction or
 * RollbackTransaction ends it. The Deferred forms check their request at once but leave the
 * statement with the driver. ConnectAppServer checks user and schema first and only then builds
 * the server around the open driver.
 */
#include "AppServerImpl.h"
#include "Passwords.h"
#include "Schema.h"
#include "ServerAdmin.h"
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <memory>

namespace zentra {

namespace {

// A name that clients may ask for, with the one table that updates through it may write.
struct Provider {
    const char* name;
    const char* mainTable;  // null: read-only
};

// The providers of the module and of the suite's own controls.
constexpr Provider kProviders[] = {
    {"DtsPNmAntce", "NM_ANTCE"}, {"DtsPNmDAntc", "NM_DANTC"}, {"DtsPEmple", nullptr},
    {"DtsPProto", nullptr},      {"DtsPNmProto", nullptr},    {"DtsPTemporal", nullptr},
    {"DtsPNmCesen", nullptr},    {"DtsPError", nullptr},      {"DtsPGnUempr", nullptr},
    {"DtsPGnEmpre", "GN_EMPRE"}, {"DtsPGnNotas", "GN_NOTAS"}, {"DtsPGnAyuda", nullptr},
    {"DtsPGnRespa", nullptr},
    // The procedure of the advances: each one's row, the documents received, and what is only read.
    {"DtsPNmAntde", "NM_ANTDE"}, {"DtsPNmAnsop", "NM_ANSOP"}, {"DtsPTramite", nullptr},
};

// The match ignores case, and the reference points into the constant table, so it stays valid.
// Called within Serve, an unknown name also rolls back an open transaction.
const Provider& FindProvider(const QString& name)
{
    for (const Provider& p : kProviders)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return p;
    throw Error(QStringLiteral("El servidor de aplicaciones no tiene el proveedor «%1».").arg(name),
                ErrorCode::NotFound);
}

// The first key of the hold on a company's numbering without a counter; the company is the second.
// Sites know the pair (README: the advisory keys), so it never changes.
constexpr int kNumberingKey = 73020;

// One text for an empty user, an unknown user and a wrong password, so that the answer does not
// tell which it was.
QString LoginRefused() { return QStringLiteral("Usuario o contraseña incorrectos."); }

QString ConflictText()
{
    return QStringLiteral("El registro fue modificado o eliminado por otro usuario. Vuelva a "
                          "consultar los datos.");
}

// Table and column names come from the client: only plain identifiers reach a statement.
const QString& CheckIdentifier(const QString& name)
{
    // Names are joined into the SQL text because an engine binds only values. The pattern turns
    // away an empty name, a quote, a space or a leading digit.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!valid.match(name).hasMatch())
        throw Error(QStringLiteral("Nombre no válido en una actualización: «%1».").arg(name),
                    ErrorCode::General);
    return name;
}

// A statement under construction: the text and the values of its placeholders. Values must be
// added in the order in which their placeholders stand in the text.
struct Statement {
    QString text;
    QVariantList values;
    QString Add(const QString& prefix, const QVariant& value)
    {
        values.append(value);
        // The number is the count of values so far, shared by both prefixes, so names never
        // repeat: one new value and one condition give :V1 and :W2.
        return QLatin1Char(':') + prefix + QString::number(values.size());
    }
};

// Turns a row's change into one statement. An insert lists the fields marked for update; a change
// sets the altered ones and, like a deletion, finds the row by the original values of its key and
// in-where fields. Each name is checked before any is put into the text.
Statement BuildUpdate(const RowDelta& delta, const Dialect& dialect)
{
    const QString& table = CheckIdentifier(delta.table);
    for (const DeltaField& f : delta.fields) CheckIdentifier(f.name);
    Statement st;

    if (delta.kind == UpdateKind::Insert) {
        QStringList columns, marks;
        for (const DeltaField& f : delta.fields) {
            if (!f.inUpdate) continue;
            columns.append(f.name);
            marks.append(st.Add(QStringLiteral("V"), f.newValue));
        }
        // An insert without columns would not be valid SQL, so it is refused here with a clear
        // message.
        if (columns.isEmpty())
            throw Error(QStringLiteral("No hay campos que guardar en %1.").arg(table), ErrorCode::General);
        st.text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        return st;
    }

    QStringList sets;
    QString firstKey, firstWhere;
    bool hasKey = false;
    for (const DeltaField& f : delta.fields) {
        if (f.inKey) {
            hasKey = true;
            if (firstKey.isEmpty()) firstKey = f.name;
        }
        // Remembers the first field that will enter the condition. If none does, the statement
        // would have no WHERE to identify a row, and it is refused below.
        if ((f.inKey || f.inWhere) && firstWhere.isEmpty()) firstWhere = f.name;
        // These values are added before those of the conditions, as SET comes before WHERE in the
        // text.
        if (delta.kind == UpdateKind::Modify && f.changed && f.inUpdate)
            sets.append(f.name + QStringLiteral(" = ") + st.Add(QStringLiteral("V"), f.newValue));
    }
    if (firstWhere.isEmpty())
        throw Error(QStringLiteral("La actualización de %1 no tiene campos que identifiquen el registro.")
                        .arg(table),
                    ErrorCode::General);
    // Nothing changed: still write, so a row changed meanwhile is detected.
    if (delta.kind == UpdateKind::Modify && sets.isEmpty()) {
        // The column is set to itself, as in SET K = K. The row keeps its content, but the number
        // of rows written still shows whether it was found. A key field is preferred.
        const QString& any = firstKey.isEmpty() ? firstWhere : firstKey;
        sets.append(any + QStringLiteral(" = ") + any);
    }

    QStringList conditions;
    for (const DeltaField& f : delta.fields) {
        if (!f.inKey && !f.inWhere) continue;
        // An invalid QVariant stands for NULL. In SQL a comparison with = NULL is never true, so
        // the row would not be found without IS NULL.
        if (!f.oldValue.isValid())
            conditions.append(f.name + QStringLiteral(" IS NULL"));
        else
            conditions.append(f.name + QStringLiteral(" = ") + st.Add(QStringLiteral("W"), f.oldValue));
    }
    QString where = conditions.join(QStringLiteral(" AND "));
    // Without a key two equal rows may match: touch exactly one of them.
    if (!hasKey) {
        // The inner SELECT picks one matching row by the engine's own locator, and the outer
        // statement touches only that: two rows with A = 1 and no key lose one to a deletion, not
        // both.
        const QString loc = dialect.RowLocator();
        where = QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 LIMIT 1%4)")
                    .arg(loc, table, where, dialect.LockOneRow());
    }
    if (delta.kind == UpdateKind::Modify)
        st.text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where);
    else
        st.text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where);
    return st;
}

// Accepts a list of texts, a list of variants or a single text. Anything else gives an empty list,
// which both callers refuse.
QStringList Texts(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QStringList) return value.toStringList();
    if (value.metaType().id() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& v : value.toList()) out.append(v.toString());
        return out;
    }
    if (value.metaType().id() == QMetaType::QString) return {value.toString()};
    return {};
}

// Looks at the stored type, not at whether it converts: the text "12" is not a number here, and
// neither is a bool.
bool IsNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

}  // namespace

AppServerImpl::AppServerImpl(std::unique_ptr<SqlDriver> driver, QString userCode, QString userType)
    : m_driver(std::move(driver)), m_userCode(std::move(userCode)), m_userType(std::move(userType))
{
    // Reads the member, since the parameter was moved from in the initializer list.
    m_driver->SetSessionUser(m_userCode);
}

QString AppServerImpl::Engine() const { return m_driver->GetDialect().Name(); }

// Rolls back an open transaction and marks it failed, keeping the reason for the requests that
// follow. m_inTransaction stays set, so the client still has to end the transaction. A null reason
// stands for an exception that is not an Error and gets a general text.
void AppServerImpl::Undo(const Error* why) noexcept
{
    if (!m_inTransaction) return;
    m_driver->Rollback();
    // The refusals of later requests come through here too; the first reason is kept, not
    // overwritten.
    if (m_failed) return;
    m_failed = true;
    m_failureMessage = why ? why->Message()
                           : QStringLiteral("La operación en curso falló y se deshizo; no se puede continuar. "
                                            "Cancele la operación y vuelva a intentar.");
    m_failureCode = why ? why->Code() : ErrorCode::General;
    m_failureDetails = why ? why->Details() : QString();
}

void AppServerImpl::RefuseIfFailed() const
{
    // The client goes on in a transaction that failed: it hears what failed it.
    if (m_failed) throw Error(m_failureMessage, m_failureCode, m_failureDetails);
}

// The frame around a request. Only an exception counts as a failure that undoes the transaction; a
// failure code that the work returns passes through and leaves it open. The exception goes on to
// the caller after the rollback.
template <typename Work>
auto AppServerImpl::Serve(Work&& work) -> decltype(work())
{
    ++m_requests;
    try {
        RefuseIfFailed();
        return work();
    } catch (const Error& e) {
        m_lastErrorDetails = e.Details();
        Undo(&e);
        throw;
    } catch (...) {
        // An exception of another kind brings no engine text, and that of an earlier failure must
        // not pass for its own.
        m_lastErrorDetails.clear();
        Undo(nullptr);
        throw;
    }
}

ResultSet AppServerImpl::Open(const QString& provider, const ParsedSql& sql, const QVariantList& values)
{
    return Serve([&] {
        // Called only for its exception when the name is unknown.
        FindProvider(provider);
        ResultSet rows;
        m_driver->Run(sql, values, &rows);
        return rows;
    });
}

qint64 AppServerImpl::ApplyUpdate(const QString& provider, const RowDelta& delta)
{
    return Serve([&] {
        const Provider& p = FindProvider(provider);
        // Both checks come before any SQL is built: the provider must be writable, and the delta
        // must name its own table.
        if (!p.mainTable)
            throw Error(QStringLiteral("El proveedor %1 no admite actualizaciones.").arg(provider),
                        ErrorCode::General);
        if (delta.table.compare(QLatin1String(p.mainTable), Qt::CaseInsensitive) != 0)
            throw Error(QStringLiteral("El proveedor %1 actualiza la tabla %2, no «%3».")
                            .arg(provider, QLatin1String(p.mainTable), delta.table),
                        ErrorCode::General);
        const Statement st = BuildUpdate(delta, m_driver->GetDialect());
        const qint64 written = m_driver->Run(ParsedSql(st.text), st.values, nullptr);
        // No row matched the original values, so it was changed or deleted meanwhile. Thrown
        // within Serve, this also undoes the rest of an open transaction.
        if (written == 0 && delta.kind != UpdateKind::Insert) throw Error(ConflictText(), ErrorCode::Conflict);
        return written;
    });
}

void AppServerImpl::ApplyUpdateDeferred(const QString& provider, const RowDelta& delta)
{
    // An insert writes its one row or fails: inside a transaction nothing waits for its answer.
    // A change or a deletion is told by the rows it matched, which its caller waits for.
    if (delta.kind != UpdateKind::Insert || !m_inTransaction) {
        // Handed over before Serve is entered, so that the request is counted once.
        ApplyUpdate(provider, delta);
        return;
    }
    Serve([&] {
        const Provider& p = FindProvider(provider);
        if (!p.mainTable)
            throw Error(QStringLiteral("El proveedor %1 no admite actualizaciones.").arg(provider), ErrorCode::General);
        if (delta.table.compare(QLatin1String(p.mainTable), Qt::CaseInsensitive) != 0)
            throw Error(QStringLiteral("El proveedor %1 actualiza la tabla %2, no «%3».")
                            .arg(provider, QLatin1String(p.mainTable), delta.table),
                        ErrorCode::General);
        // Provider, table and field names are checked now, so a malformed insert fails in this
        // call; only the engine's refusal can come later.
        const Statement st = BuildUpdate(delta, m_driver->GetDialect());
        m_driver->Defer(ParsedSql(st.text), st.values);
    });
}

QVariant AppServerImpl::EjecutarSQL(QVariant& sql, QVariant& rowsAffected, QString& error)
{
    // Set first, so that a failed statement reports no rows.
    rowsAffected = 0;
    try {
        return Serve([&] {
            const QStringList texts = Texts(sql);
            // An argument of an unexpected type arrives as an empty list and is refused here as
            // well.
            if (texts.size() != 1)
                throw Error(QStringLiteral("EjecutarSQL recibe una sola instrucción."), ErrorCode::General);
            // EjecutarSQL takes no values: a placeholder is refused by the driver's check.
            rowsAffected = static_cast<int>(m_driver->Run(ParsedSql(texts.first()), {}, nullptr));
            return QVariant(0);
        });
    } catch (const DeferredFailure&) {
        // Not this statement's failure: an insert or a hold that went ahead of it.
        throw;
    } catch (const Error& e) {
        // Serve kept its details for LastErrorDetails.
        error = e.Message();
    }
    // Reached only after a caught Error, when Serve has already rolled back any open transaction.
    return QVariant(1);
}

// userType and userCode are left as the caller passed them.
void AppServerImpl::BuscarPathProgramaArreglo(QVariant& names, const QString& user, QString& userType,
                                              QString& userCode, QVariant& result)
{
    Q_UNUSED(userType);
    Q_UNUSED(userCode);
    Serve([&] {
        // The user text carries the password: it is compared and dropped, never repeated.
        const QString claimed = user.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        // Only the first word is compared, and leading spaces are skipped: "USER1 pw 3A" claims
        // USER1. A mismatch is an Error within Serve, so it undoes an open transaction.
        if (claimed != m_userCode)
            throw Error(QStringLiteral("La consulta de ayuda no corresponde al usuario conectado."),
                        ErrorCode::Login);
        const QStringList list = Texts(names);
        if (list.isEmpty())
            throw Error(QStringLiteral("Falta el nombre del programa de ayuda."), ErrorCode::General);
        QString program = list.first();
        // The name arrives in quotes, while the table is searched for the bare name, bound as a
        // value.
        program.remove(QLatin1Char('"'));
        ResultSet rows;
        m_driver->Run(ParsedSql(QStringLiteral("SELECT LLA_AYUD FROM GN_AYUDA WHERE NOM_PROG = :PROG")),
                      {program}, &rows);
        // A program without a row is no failure: the list then holds one empty text.
        const QString keys = rows.rows.isEmpty() ? QString() : rows.rows.first().value(0).toString();
        result = QVariantList{keys};
    });
}

int AppServerImpl::ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result,
                                      QString& error)
{
    if (name.compare(QLatin1String("LiquidarConcepto"), Qt::CaseInsensitive) == 0)
        return LiquidarConcepto(args, result, error);
    // An unknown function does not pass through Serve, so it is counted here.
    ++m_requests;
    return Failed(error, QStringLiteral("El servidor de aplicaciones no tiene la función remota «%1».").arg(name));
}

// Reports a refusal in which the engine had no part, so the details of an earlier failure are
// cleared. Returns the failure code for the caller to pass on.
int AppServerImpl::Failed(QString& error, const QString& text)
{
    error = text;
    m_lastErrorDetails.clear();
    return -1;
}

// LiquidarConcepto values one concept of an advance: VAL_ANTI x NM_FACON.FAC_CONC of the client's
// current company (as last handed to SetCompany) and the concept. The employee and contract are
// accepted for the caller's sake and do not enter the rule. A concept without a factor row in the
// company is a failure, not a zero, so a missing configuration is noticed.
namespace {

// Parsed once and kept for the life of the process; AskMany hands its address to the driver. Its
// values go in the order company, concept.
const ParsedSql& FactorSql()
{
    static const ParsedSql sql(
        QStringLiteral("SELECT FAC_CONC FROM NM_FACON WHERE COD_EMPR = :EMPR AND COD_CONC = :CONC"));
    return sql;
}

// The value of a concept from its factor's row: 0 when it ran.
int ConceptValue(const ResultSet& rows, const QVariant& args, int conceptCode, int company, QVariant& result,
                 QString& error)
{
    // A missing row and a NULL factor are treated alike.
    if (rows.rows.isEmpty() || rows.rows.IsNull(0, 0)) {
        error = QStringLiteral("El concepto %1 no tiene factor de liquidación en la empresa %2.")
                    .arg(conceptCode)
                    .arg(company);
        return -1;
    }
    // Position 3 exists because ConceptArguments has checked the list: a value of 1000 with a
    // factor of 0.5 gives [500].
    result = QVariantList{args.toList().at(3).toDouble() * rows.rows.Value(0, 0).toDouble()};
    return 0;
}

}  // namespace

// Checks the shape of the arguments before any of them is used, both for a single call and for a
// batch. On refusal the error is filled in and the code is left alone.
bool AppServerImpl::ConceptArguments(const QVariant& args, int* code, QString* error) const
{
    const QVariantList a = args.toList();
    const bool shaped = a.size() == 4 && IsNumber(a[0]) && a[1].metaType().id() == QMetaType::QString
                        && IsNumber(a[2]) && IsNumber(a[3]);
    const double conceptCode = shaped ? a[2].toDouble() : 0;
    // A fraction is refused because it differs from its whole part, as 12.5 does from 12. The
    // limits are those of a signed 16-bit integer.
    if (!shaped || conceptCode != static_cast<int>(conceptCode) || conceptCode < -32768 || conceptCode > 32767) {
        *error = QStringLiteral("LiquidarConcepto espera [COD_EMPL (número), NRO_CONT (texto), "
                                "COD_CONC (entero), VAL_ANTI (número)].");
        return false;
    }
    *code = static_cast<int>(conceptCode);
    return true;
}

int AppServerImpl::LiquidarConcepto(const QVariant& args, QVariant& result, QString& error)
{
    int conceptCode = 0;
    if (!ConceptArguments(args, &conceptCode, &error)) {
        // Refused arguments never reach Serve, so the call is counted and the old details are
        // cleared here; an open transaction stays as it was.
        ++m_requests;
        m_lastErrorDetails.clear();
        return -1;
    }
    const int company = m_company;
    try {
        return Serve([&] {
            ResultSet rows;
            m_driver->Run(FactorSql(), {company, conceptCode}, &rows);
            const int code = ConceptValue(rows, args, conceptCode, company, result, error);
            // Serve stores details only for an exception. A missing factor comes back as a code,
            // so the details of an earlier failure have to go here, and the transaction goes on.
            if (code != 0) m_lastErrorDetails.clear();
            return code;
        });
    } catch (const DeferredFailure&) {
        // Not this function's failure: an insert or a hold that went ahead of its query.
        throw;
    } catch (const Error& e) {
        // An exception, unlike a missing factor, has already made Serve roll back the transaction.
        error = e.Message();
        return -1;
    }
}

// AskMany takes a yes to mean LiquidarConcepto: it checks the arguments and builds the query for
// that function alone. Another name here would need its own branch there, and its tables in
// QueryFunctionTables.
bool AppServerImpl::IsQueryFunction(const QString& name) const
{
    return name.compare(QLatin1String("LiquidarConcepto"), Qt::CaseInsensitive) == 0;
}

QStringList AppServerImpl::QueryFunctionTables(const QString& name) const
{
    // LiquidarConcepto reads the concept's factor and nothing else.
    if (IsQueryFunction(name)) return {QStringLiteral("NM_FACON")};
    return {};
}

bool AppServerImpl::AsksManyAtOnce() const { return m_driver->RunsManyAtOnce(); }

// Works in three steps: prepare a driver request for each question that needs one, run them
// together, then hand the outcomes to the replies in question order. It keeps the count, the error
// details and the rollback itself, as the batch does not pass through Serve.
std::vector<Reply> AppServerImpl::AskMany(const std::vector<Question>& questions)
{
    std::vector<Reply> replies(questions.size());
    if (questions.empty()) return replies;
    m_requests += static_cast<qint64>(questions.size());
    // What each question sends to the engine; a question answered without it (a function's
    // arguments refused) sends nothing.
    std::vector<SqlDriver::Request> requests;
    // Sized once, like values below: the requests hold pointers to the elements, which growth
    // would move.
    std::vector<ResultSet> rows(questions.size());
    std::vector<int> conceptCodes(questions.size(), 0);
    // The place of each question's request, or -1 if it sends none. Three questions of which the
    // second has bad arguments give 0, -1, 1.
    std::vector<std::ptrdiff_t> requestOf(questions.size(), -1);
    std::vector<QVariantList> values(questions.size());
    std::size_t asked = questions.size();
    std::size_t refused = questions.size();
    std::unique_ptr<Error> refusal;
    const int company = m_company;
    // Records a failure as Serve would: the details are kept and an open transaction is undone. It
    // goes into the reply instead of being thrown.
    const auto fail = [&](std::size_t i, const Error& e) {
        replies[i].answered = true;
        replies[i].failure = std::make_shared<const Error>(e);
        m_lastErrorDetails = e.Details();
        Undo(&e);
    };
    try {
        RefuseIfFailed();
        for (std::size_t i = 0; i < questions.size(); ++i) {
            const Question& q = questions[i];
            if (q.IsFunction()) {
                if (!IsQueryFunction(q.function)) {
                    // Refused through its result, as ExecRemoteFunction does it; this neither ends
                    // the batch nor undoes a transaction.
                    replies[i].answered = true;
                    replies[i].functionResult = Failed(replies[i].error,
                        QStringLiteral("El servidor de aplicaciones no tiene la función remota «%1».").arg(q.function));
                    continue;
                }
                if (!ConceptArguments(q.args, &conceptCodes[i], &replies[i].error)) {
                    replies[i].answered = true;
                    replies[i].functionResult = -1;
                    continue;
                }
                values[i] = QVariantList{company, conceptCodes[i]};
                requestOf[i] = static_cast<std::ptrdiff_t>(requests.size());
                requests.push_back({&FactorSql(), &values[i], &rows[i]});
                continue;
            }
            try {
                FindProvider(q.provider);
                CheckStatement(q.sql, q.values);
            } catch (const Error& e) {
                // Asked alone, the request would fail here, after those before it ran: what
                // follows is not asked.
                refused = i;
                // Only kept for now: the questions before it have yet to run, and one of them may
                // fail first.
                refusal = std::make_unique<Error>(e);
                asked = i;
                break;
            }
            requestOf[i] = static_cast<std::ptrdiff_t>(requests.size());
            requests.push_back({&q.sql, &q.values, &rows[i]});
        }
        const std::vector<SqlDriver::Outcome> outcomes = m_driver->RunMany(requests);
        bool stopped = false;
        for (std::size_t i = 0; i < asked && !stopped; ++i) {
            // Already answered while the requests were prepared.
            if (requestOf[i] < 0) continue;
            const SqlDriver::Outcome& o = outcomes[static_cast<std::size_t>(requestOf[i])];
            const Question& q = questions[i];
            Reply& r = replies[i];
            if (o.failure) {
                // A function's failure goes into its result and error text and leaves r.failure
                // empty, but it undoes the transaction just as a failed query does.
                if (q.IsFunction()) {
                    // As ExecRemoteFunction reports it: through its result.
                    r.answered = true;
                    r.functionResult = -1;
                    r.error = o.failure->Message();
                    m_lastErrorDetails = o.failure->Details();
                    Undo(&*o.failure);
                } else {
                    fail(i, *o.failure);
                }
                stopped = true;
                break;
            }
            // The driver did not get to this request, so its reply stays unanswered.
            if (!o.ran) {
                stopped = true;
                break;
            }
            r.answered = true;
            if (q.IsFunction())
                r.functionResult = ConceptValue(rows[i], q.args, conceptCodes[i], company, r.result, r.error);
            else r.rows = std::move(rows[i]);
        }
        // The held refusal counts only if all the requests before it ran, as when asked one by
        // one.
        if (!stopped && refusal) fail(refused, *refusal);
    } catch (const Error& e) {
        // The transaction already failed, what went ahead failed, or the connection went: the
        // first question tells it, as the first request would have.
        for (Reply& r : replies) r = Reply();
        // There is a first reply, since an empty batch returned at the top. If the transaction had
        // failed before, Undo keeps its original reason.
        fail(0, e);
    }
    return replies;
}

void AppServerImpl::BeginTransaction()
{
    ++m_requests;
    // Thrown outside Serve, so the transaction already open is not undone.
    if (m_inTransaction)
        throw Error(QStringLiteral("Ya hay una transacción abierta en esta conexión."), ErrorCode::General);
    m_driver->Begin();
    // Set only once the engine has begun: if Begin throws, no transaction is taken to be open.
    m_inTransaction = true;
    m_failed = false;
}

void AppServerImpl::CommitTransaction()
{
    ++m_requests;
    if (!m_inTransaction)
        throw Error(QStringLiteral("No hay una transacción abierta que confirmar."), ErrorCode::General);
    // Cleared before anything below can throw, since the transaction is over however the commit
    // ends.
    m_inTransaction = false;
    if (m_failed) {
        // Undo rolled the work back when it failed; what remains is to end the failed state and
        // tell the client.
        m_failed = false;
        throw Error(QStringLiteral("La operación falló y se deshizo; no se guardó nada."), ErrorCode::General);
    }
    try {
        m_driver->Commit();
    } catch (const Error& e) {
        m_lastErrorDetails = e.Details();
        // Called on the driver directly, as Undo does nothing once m_inTransaction is off.
        m_driver->Rollback();
        throw;
    } catch (...) {
        m_driver->Rollback();
        throw;
    }
}

QString AppServerImpl::TakeReplicationWarning() { return m_driver->TakeReplicationWarning(); }

namespace {

// The plain query for one contract; the dialect turns it into a statement that holds the row. Both
// callers bind company, employee and contract in this order.
QString ContractLockSql()
{
    return QStringLiteral(
        "SELECT NRO_CONT FROM NM_CONTR WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND NRO_CONT = :CONT");
}

}  // namespace

void AppServerImpl::LockContractForSave(int company, double employee, const QString& contract)
{
    Serve([&] {
        const QString sql = m_driver->GetDialect().LockRowsUntilCommit(ContractLockSql());
        // An empty text means that the engine needs no statement for the hold. The rows are not
        // wanted, only the lock.
        if (!sql.isEmpty()) m_driver->Run(ParsedSql(sql), {company, employee, contract}, nullptr);
    });
}

void AppServerImpl::SerializeNumbering(int company)
{
    Serve([&] {
        const QString sql = m_driver->GetDialect().HoldKeysUntilCommit();
        // The pair of keys keeps companies apart: numbering in company 1 does not wait for company
        // 2.
        if (!sql.isEmpty()) m_driver->Run(ParsedSql(sql), {kNumberingKey, company}, nullptr);
    });
}

void AppServerImpl::LockContractForSaveDeferred(int company, double employee, const QString& contract)
{
    // Through Serve even though nothing runs yet, so that the hold is counted and is refused in a
    // failed transaction.
    Serve([&] {
        const QString sql = m_driver->GetDialect().LockRowsUntilCommit(ContractLockSql());
        // What follows in the save waits for the hold: it goes to the engine ahead of it.
        if (!sql.isEmpty()) m_driver->Defer(ParsedSql(sql), {company, employee, contract});
    });
}

void AppServerImpl::SerializeNumberingDeferred(int company)
{
    Serve([&] {
        const QString sql = m_driver->GetDialect().HoldKeysUntilCommit();
        // The same two keys as in SerializeNumbering; with others, a deferred hold and an
        // immediate one would not wait for each other.
        if (!sql.isEmpty()) m_driver->Defer(ParsedSql(sql), {kNumberingKey, company});
    });
}

// Kept out of Serve, which would refuse it in a failed transaction, the very case it has to end.
// The driver is called even when no transaction is open.
void AppServerImpl::RollbackTransaction()
{
    ++m_requests;
    m_driver->Rollback();
    m_inTransaction = false;
    m_failed = false;
}

namespace {
// Shared by the whole process and atomic, so connections made on several threads are counted
// correctly.
std::atomic<qint64> gLoginVerifications{0};
}  // namespace

qint64 LoginVerificationCount() { return gLoginVerifications.load(); }

// The order matters: the installed version is read first, as the user query needs the tables; then
// the user is verified, and only then may the schema be changed. An exception on the way releases
// the driver.
std::unique_ptr<IAppServer> ConnectAppServer(const ServerConfig& config)
{
    // Counted before any check, so that refused logins are included.
    ++gLoginVerifications;
    if (config.user.isEmpty()) throw Error(LoginRefused(), ErrorCode::Login);
    std::unique_ptr<SqlDriver> driver = OpenDriver(config, false, SessionUse::Application);
    const int installed = InstalledSchemaVersion(*driver);
    if (installed == 0)
        throw Error(QStringLiteral("La base de datos %1 no tiene las tablas de Zentra; instálelas con "
                                   "zentra-admin.")
                        .arg(config.database),
                    ErrorCode::ConnectionLost);
    if (installed > LatestSchemaVersion()) ApplySchema(*driver);  // refuses with its message

    // Only a verified user may bring the schema up to date.
    ResultSet rows;
    driver->Run(ParsedSql(QStringLiteral("SELECT TIP_USUA, CLA_USUA FROM GN_USUAR WHERE COD_USUA = :U")),
                {config.user}, &rows);
    const bool sqlite = driver->GetDialect().Kind() == Engine::Sqlite;
    if (rows.rows.isEmpty()) {
        // As slow as a wrong password, so the answer's time does not tell which users exist.
        if (sqlite) {
            // Made from random text at the first unknown user and then reused. The result of the
            // check is ignored; only the time it takes matters.
            static const QString decoy =
                HashPassword(QString::number(QRandomGenerator::system()->generate64(), 36));
            VerifyPassword(decoy, config.password);
        }
        throw Error(LoginRefused(), ErrorCode::Login);
    }
    const QString type = rows.rows.first().value(0).toString();
    // Only SQLite compares the stored hash here, and a mismatch gives the same text as an unknown
    // user.
    if (sqlite && !VerifyPassword(rows.rows.first().value(1).toString(), config.password))
        throw Error(LoginRefused(), ErrorCode::Login);
    // An application role owns no table, so on PostgreSQL only the administrator can upgrade.
    const QList<int> missing = MissingSchemaVersions(*driver);
    if (!sqlite && installed < LatestSchemaVersion())
        throw Error(QStringLiteral("La base de datos %1 tiene la versión %2 del esquema y este programa "
                                   "necesita la %3. Un administrador debe actualizarla con "
                                   "«zentra-admin install-schema» antes de que los usuarios entren.")
                        .arg(config.database)
                        .arg(installed)
                        .arg(LatestSchemaVersion()),
                    ErrorCode::General);
    // Reached when the installed version is not behind, yet one below it is absent: version 7 is
    // there, say, but 5 was never applied. The message names the first one missing.
    if (!sqlite && !missing.isEmpty())
        throw Error(QStringLiteral("A la base de datos %1 le falta la versión %2 del esquema, que este programa "
                                   "necesita. Un administrador debe actualizarla con «zentra-admin install-schema» "
                                   "antes de que los usuarios entren.")
                        .arg(config.database)
                        .arg(missing.first()),
                    ErrorCode::General);
    // The versions were read above: an older SQLite file is brought up to date, a current one left.
    if (!missing.isEmpty()) ApplySchema(*driver);
    // The server takes over the driver. The user type comes from the database row, not from the
    // client's config.
    return std::make_unique<AppServerImpl>(std::move(driver), config.user, type);
}

}  // namespace zentra
