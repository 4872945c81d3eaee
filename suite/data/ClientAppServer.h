#pragma once
// The server as an SDCOMConnection hands it out (SDCOMConnection::AppServer): every request passes
// on to the session's server, and on the way the connection's reuse of answers is kept — a
// question it already knows is answered from what it knows, a write makes it forget what the write
// may have changed, and while the connection asks ahead no request reaches the server (questions
// are noted and answered empty, anything else ends the work asked ahead). See SDCOMConnection.
#include "AppServer.h"
#include <QHash>
#include <QSet>
#include <optional>
#include <memory>

namespace zentra {

class SDCOMConnection;

// What a connection's reuse knows: the answers of questions asked while it lasts, each by the
// question (provider, statement text and values with their types; or a function's name and
// arguments).
class ReusedAnswers {
public:
    struct Answer {
        std::shared_ptr<const Error> failure;  // the question failed so
        ResultSet rows;
        bool function = false;
        int functionResult = 0;
        QVariant result;
        QString error;
        QString statement;  // what was asked: the tables it may read are among its words
        QSet<QString> tables;  // a function's, upper case, when tablesKnown
        bool tablesKnown = false;
        // Whether a write to `table` (upper case) may have changed this answer.
        bool Reads(const QString& table) const;

    private:
        // The statement's words, upper case; worked out at the first write that asks, since most
        // answers end with their reuse before anything is written.
        mutable std::optional<QSet<QString>> m_words;
    };
    static QByteArray OpenKey(const QString& provider, const ParsedSql& sql, const QVariantList& values);
    static QByteArray FunctionKey(const QString& name, const QVariant& args);
    // Rows beyond this are not kept: a reuse is for look-ups, not for lists.
    static constexpr qsizetype kRowsKept = 1000;

    const Answer* Find(const QByteArray& key) const;
    void KeepRows(const QByteArray& key, const QString& statement, const ResultSet& rows);
    void KeepFailure(const QByteArray& key, const QString& statement, const Error& failure);
    // `tables`: what the function reads (IAppServer::QueryFunctionTables); empty when unknown.
    void KeepFunction(const QByteArray& key, int functionResult, const QVariant& result, const QString& error,
                      const QStringList& tables);
    // What a write to `table` may have changed: the answers whose statement names it, and every
    // function's answer that does not say what it reads.
    void Forget(const QString& table);
    void ForgetAll() { m_answers.clear(); }
    bool IsEmpty() const { return m_answers.isEmpty(); }
    qsizetype Count() const { return m_answers.size(); }

private:
    void Keep(const QByteArray& key, const QString& statement, Answer answer);
    QHash<QByteArray, std::shared_ptr<const Answer>> m_answers;
};

// Thrown while a connection asks ahead, by a request that is not a question: the work asked ahead
// ends there. Not an Error, so no handler of the suite takes it for a refusal.
struct AskedAheadEnd {};

class ClientAppServer final : public IAppServer {
public:
    explicit ClientAppServer(SDCOMConnection* connection) : m_connection(connection) {}

    QString UserCode() const override;
    QString UserType() const override;
    void SetCompany(int company) override;
    ResultSet Open(const QString& provider, const ParsedSql& sql, const QVariantList& values) override;
    std::vector<Reply> AskMany(const std::vector<Question>& questions) override;
    bool AsksManyAtOnce() const override;
    void ShareReads(bool on) noexcept override;
    bool IsQueryFunction(const QString& name) const override;
    QStringList QueryFunctionTables(const QString& name) const override;
    qint64 ApplyUpdate(const QString& provider, const RowDelta& delta) override;
    void ApplyUpdateDeferred(const QString& provider, const RowDelta& delta) override;
    QVariant EjecutarSQL(QVariant& sql, QVariant& rowsAffected, QString& error) override;
    void BuscarPathProgramaArreglo(QVariant& names, const QString& user, QString& userType, QString& userCode,
                                   QVariant& result) override;
    int ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result, QString& error) override;
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool InTransaction() const override;
    QString TakeReplicationWarning() override;
    void LockContractForSave(int company, double employee, const QString& contract) override;
    void SerializeNumbering(int company) override;
    void LockContractForSaveDeferred(int company, double employee, const QString& contract) override;
    void SerializeNumberingDeferred(int company) override;
    QString LastErrorDetails() const override;
    qint64 RequestCount() const override;

private:
    IAppServer& Server() const;
    // A request that is not a question: refused while asking ahead.
    void Writing() const;
    SDCOMConnection* m_connection;
};

}  // namespace zentra
