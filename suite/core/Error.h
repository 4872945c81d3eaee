#pragma once
// The refusal mechanism of the suite: every rule, dataset and server failure throws a zentra::Error
// whose message (Spanish, for the user) the suite's guard hands to the message service.
#include <QString>
#include <QByteArray>
#include <exception>

namespace zentra {

enum class ErrorCode {
    General,        // a rule's refusal or any other failure
    Validation,     // a value refused by a field before it reaches the server
    Server,         // the database rejected a statement
    Conflict,       // the row was changed or removed by another user
    DuplicateKey,   // a unique or primary key already holds the value
    Busy,           // the database stayed locked by another writer
    ConnectionLost, // the link to the database server is gone
    Login,          // wrong user or password, or a company the user may not open
    NotFound,       // a field, parameter, provider or object that does not exist
};

class Error : public std::exception {
public:
    explicit Error(QString message, ErrorCode code = ErrorCode::General, QString details = QString());
    const QString& Message() const noexcept { return m_message; }
    ErrorCode Code() const noexcept { return m_code; }
    // What the user may ask to see beside the message, never part of it: the database engine's own
    // words for a failure it reported (often in English). Empty for the suite's own refusals.
    const QString& Details() const noexcept { return m_details; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    ErrorCode m_code;
    QString m_details;
    QByteArray m_utf8;
};

}  // namespace zentra
