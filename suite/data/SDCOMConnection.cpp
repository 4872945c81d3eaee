#include "SDCOMConnection.h"
#include <algorithm>
#include "SClientDataSet.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "ServerAddress.h"
#include "ServerAdmin.h"
#include "SessionRegistry.h"

namespace zentra {

SDCOMConnection::SDCOMConnection(QObject* owner, const QString& name) : QObject(owner)
{
    if (!name.isEmpty()) setObjectName(name);
}

SDCOMConnection::~SDCOMConnection()
{
    m_sharedReadsDepth = std::min(m_sharedReadsDepth, 1);
    EndSharedReads();
}

ServerConfig SDCOMConnection::SessionConfig()
{
    ServerConfig c;
    c.engine = gStProtocolo;
    c.database = gStAliasCnx;
    // A SQLite database is a file: no server text applies to it.
    bool sqlite = false;
    try {
        sqlite = NormalizeEngine(gStProtocolo) == QLatin1String("SQLITE");
    } catch (const Error&) {
    }
    if (!sqlite) {
        const ServerAddress address = ServerAddress::Parse(gStParSrv);
        c.host = address.host;
        c.port = address.port;
        c.moreHosts = address.moreHosts;
    }
    c.user = gStParUsu;
    c.password = gStParPas;
    return c;
}

void SDCOMConnection::SetConnected(bool on)
{
    if (on == Connected()) return;
    if (!on) {
        if (m_depth > 0) throw Error(QStringLiteral("No se puede desconectar mientras se graba."));
        m_answers.ForgetAll();
        m_server.reset();
        return;
    }
    // The session the host verified in this process, when it is this very one: verified once.
    SetAppServer(SessionRegistry::Process().Connect(SessionConfig()));
}

void SDCOMConnection::SetAppServer(std::shared_ptr<IAppServer> server)
{
    m_answers.ForgetAll();
    m_server = std::move(server);
    if (m_server && m_company >= 0) m_server->SetCompany(m_company);
}

void SDCOMConnection::SetCompany(int company)
{
    m_company = company;
    m_answers.ForgetAll();
    if (m_server) m_server->SetCompany(company);
}

IAppServer* SDCOMConnection::AppServer()
{
    if (!m_server) SetConnected(true);
    return m_server ? &m_client : nullptr;
}

void SDCOMConnection::BeginReuse()
{
    ++m_reuseDepth;
}

void SDCOMConnection::EndReuse() noexcept
{
    if (m_reuseDepth == 0) return;
    // The operation ended: what it was told is not kept for the next one.
    if (--m_reuseDepth == 0) m_answers.ForgetAll();
}

void SDCOMConnection::BeginSharedReads()
{
    if (m_sharedReadsDepth++ > 0 || !m_server) return;
    m_sharedReadsServer = m_server;
    m_sharedReadsServer->ShareReads(true);
}

void SDCOMConnection::EndSharedReads() noexcept
{
    if (m_sharedReadsDepth == 0 || --m_sharedReadsDepth > 0 || !m_sharedReadsServer) return;
    m_sharedReadsServer->ShareReads(false);
    m_sharedReadsServer.reset();
}

bool SDCOMConnection::NoteIfUnknown(const Question& question)
{
    const QByteArray key = question.IsFunction()
        ? ReusedAnswers::FunctionKey(question.function, question.args)
        : ReusedAnswers::OpenKey(question.provider, question.sql, question.values);
    if (m_answers.Find(key)) return false;
    if (!m_notedKeys.contains(key)) {
        m_notedKeys.insert(key);
        m_noted.push_back(question);
    }
    return true;
}

void SDCOMConnection::AskAhead(const std::vector<std::function<void()>>& works)
{
    if (!Reusing() || m_askingAhead || works.empty() || !m_server || !m_server->AsksManyAtOnce()) return;
    m_noted.clear();
    m_notedKeys.clear();
    m_askingAhead = true;
    for (const auto& work : works) {
        // A work ends at its first request that is not a question, or at anything its empty
        // answers make it refuse: what it asked until then is noted all the same.
        try {
            work();
        } catch (...) {
        }
    }
    m_askingAhead = false;
    const std::vector<Question> questions = std::move(m_noted);
    m_noted.clear();
    m_notedKeys.clear();
    if (questions.empty()) return;
    std::vector<Reply> replies;
    try {
        replies = m_server->AskMany(questions);
    } catch (const Error& e) {
        // The first question then fails so when it is asked for real; the rest go to the server.
        Reply first;
        first.answered = true;
        first.failure = std::make_shared<const Error>(e);
        replies = {first};
    } catch (...) {
        return;
    }
    for (std::size_t i = 0; i < replies.size() && i < questions.size(); ++i) {
        const Reply& r = replies[i];
        const Question& q = questions[i];
        if (!r.answered) break;
        const QByteArray key = q.IsFunction() ? ReusedAnswers::FunctionKey(q.function, q.args)
                                              : ReusedAnswers::OpenKey(q.provider, q.sql, q.values);
        if (r.failure) m_answers.KeepFailure(key, q.sql.Text(), *r.failure);
        else if (q.IsFunction())
            m_answers.KeepFunction(key, r.functionResult, r.result, r.error, m_server->QueryFunctionTables(q.function));
        else m_answers.KeepRows(key, q.sql.Text(), r.rows);
        if (r.failure) break;
    }
}

std::shared_ptr<IAppServer> SDCOMConnection::SharedAppServer()
{
    AppServer();
    return m_server;
}

void SDCOMConnection::BeginSave()
{
    if (m_depth == 0) {
        AppServer()->BeginTransaction();
        m_failed = false;
        m_touched.clear();
        // One save: what its rules ask is asked once.
        BeginReuse();
    }
    ++m_depth;
}

void SDCOMConnection::TouchInTransaction(SClientDataSet* dataSet)
{
    if (m_depth == 0 || !dataSet) return;
    for (const auto& d : m_touched)
        if (d == dataSet) return;
    m_touched.append(dataSet);
}

void SDCOMConnection::RollbackAndReopen() noexcept
{
    try {
        if (m_server) m_server->RollbackTransaction();
    } catch (...) {
    }
    const auto touched = m_touched;
    m_touched.clear();
    for (const auto& d : touched) {
        // The dataset whose own save failed keeps what the user typed.
        if (!d || IsEditing(d->State())) continue;
        try {
            d->Refresh();
        } catch (...) {
        }
    }
}

void SDCOMConnection::EndSave(bool ok)
{
    if (m_depth == 0) return;
    --m_depth;
    if (!ok) m_failed = true;
    if (m_depth > 0) return;
    EndReuse();
    if (m_failed) {
        RollbackAndReopen();
        // A caller that swallowed an inner failure must not believe the save went through.
        if (ok)
            throw Error(
                QStringLiteral("La grabación fue cancelada por un error anterior; no se guardó ningún cambio."));
        return;
    }
    try {
        m_server->CommitTransaction();
    } catch (...) {
        RollbackAndReopen();
        throw;
    }
    m_touched.clear();
    // Saved: the user hears that the standby's copy is missing, and nothing is undone.
    const QString unreplicated = m_server->TakeReplicationWarning();
    if (!unreplicated.isEmpty()) ShowMessage(unreplicated, MessageKind::Warning);
}

}  // namespace zentra
