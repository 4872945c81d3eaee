#pragma once
// The login: user, password, company, protocol, database and (PostgreSQL) server.
#include "Launcher.h"
#include <QDialog>

class QComboBox;
class QLineEdit;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(const LoginRequest& initial, QWidget* parent = nullptr);
    // What the user entered; the password lives only in the dialog and in the returned copy.
    LoginRequest Request() const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_company;
    QComboBox* m_protocol;
    QLineEdit* m_database;
    QLineEdit* m_server;
};
