/*
 * Collects the login data in a form filled from an initial request and gives it back as a new
 * request. It checks no credentials: the caller runs it, reads Request() after acceptance and, on
 * a failed login, builds another dialog from the last values. The chosen protocol decides whether
 * the server field can be edited.
 */
#include "LoginDialog.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

LoginDialog::LoginDialog(const LoginRequest& initial, QWidget* parent)
    : QDialog(parent),
      m_user(new QLineEdit(initial.user)),
      m_password(new QLineEdit(initial.password)),
      m_company(new QLineEdit(initial.company)),
      m_protocol(new QComboBox),
      m_database(new QLineEdit(initial.database)),
      m_server(new QLineEdit(initial.server))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Ingreso"));
    m_user->setObjectName(QStringLiteral("edtUsuario"));
    // The limit also cuts a longer user passed in from the options.
    m_user->setMaxLength(8);
    m_password->setObjectName(QStringLiteral("edtClave"));
    m_password->setEchoMode(QLineEdit::Password);
    m_company->setObjectName(QStringLiteral("edtEmpresa"));
    // The validator guides typing only. Accepting the dialog does not consult it, so the field may
    // stay empty, and OpenSession then picks the company.
    m_company->setValidator(new QIntValidator(1, 32767, m_company));
    m_company->setPlaceholderText(QStringLiteral("la primera del usuario"));
    m_protocol->setObjectName(QStringLiteral("cmbProtocolo"));
    m_protocol->addItems({QStringLiteral("SQLITE"), QStringLiteral("POSTGRESQL")});
    // Upper case lets "postgresql" match its entry. A name not in the list leaves the first entry,
    // SQLITE, selected.
    m_protocol->setCurrentText(initial.protocol.isEmpty() ? QStringLiteral("SQLITE") : initial.protocol.toUpper());
    m_database->setObjectName(QStringLiteral("edtBaseDatos"));
    m_server->setObjectName(QStringLiteral("edtServidor"));
    m_server->setPlaceholderText(QStringLiteral("servidor:puerto (PostgreSQL)"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Usuario"), m_user);
    form->addRow(QStringLiteral("&Contraseña"), m_password);
    form->addRow(QStringLiteral("&Empresa"), m_company);
    form->addRow(QStringLiteral("&Protocolo"), m_protocol);
    form->addRow(QStringLiteral("&Base de datos"), m_database);
    form->addRow(QStringLiteral("&Servidor"), m_server);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Ingresar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Salir"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
    setMinimumWidth(440);
    // The server only means something to PostgreSQL.
    const auto protocolChosen = [this] {
        m_server->setEnabled(m_protocol->currentText() == QLatin1String("POSTGRESQL"));
    };
    connect(m_protocol, &QComboBox::currentTextChanged, this, protocolChosen);
    // The initial protocol was set before the connection existed, so the server field needs this
    // first call to get its state.
    protocolChosen();
    (initial.user.isEmpty() ? m_user : m_password)->setFocus();
}

LoginRequest LoginDialog::Request() const
{
    // The values follow the member order of LoginRequest; as all are strings, two swapped ones
    // would still compile. The password is not trimmed, because spaces may be part of it. The
    // server text is returned even when its field is disabled.
    return {m_protocol->currentText(), m_database->text().trimmed(), m_server->text().trimmed(),
            m_user->text().trimmed(), m_password->text(), m_company->text().trimmed()};
}
