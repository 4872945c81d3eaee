/*
 * Asks twice for a new password and lets the user accept only while both entries are equal and not
 * empty. The constructor wires the changes of both fields to one check, which sets the message and
 * the state of the accept button. The caller runs the dialog modally and reads the password once
 * it is accepted.
 */
#include "DemoPasswordDialog.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DemoPasswordDialog::DemoPasswordDialog(const QString& user, const QString& file, QWidget* parent)
    : QDialog(parent), m_first(new QLineEdit), m_second(new QLineEdit), m_problem(new QLabel)
{
    setObjectName(QStringLiteral("DemoPasswordDialog"));
    setWindowTitle(QStringLiteral("Base de datos de demostración"));
    m_first->setObjectName(QStringLiteral("edtClave"));
    m_second->setObjectName(QStringLiteral("edtConfirmacion"));
    m_first->setEchoMode(QLineEdit::Password);
    m_second->setEchoMode(QLineEdit::Password);

    // Both values go into one arg() call, so a "%2" inside the file path is not taken for the
    // user's place.
    auto* intro = new QLabel(QStringLiteral("Se creará la base de datos de demostración en\n%1.\n"
                                            "Elija la contraseña del usuario %2.")
                                 .arg(file, user));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Needed before the first Check(), which uses m_ok; the initializer list does not set it.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("&Crear"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_first, &QLineEdit::textChanged, this, &DemoPasswordDialog::Check);
    connect(m_second, &QLineEdit::textChanged, this, &DemoPasswordDialog::Check);

    auto* form = new QFormLayout;
    form->addRow(intro);
    form->addRow(QStringLiteral("&Contraseña"), m_first);
    form->addRow(QStringLiteral("C&onfirmación"), m_second);
    form->addRow(m_problem);
    form->addRow(buttons);
    setLayout(form);
    // No textChanged has come yet; without this call the untouched dialog would offer its button
    // with both fields empty.
    Check();
}

QString DemoPasswordDialog::Password() const
{
    return m_first->text();
}

void DemoPasswordDialog::Check()
{
    // Emptiness is told before a mismatch: "" with "" is equal but still refused, "ab" with "a"
    // differs, "ab" with "ab" clears the message and enables the button.
    const bool empty = m_first->text().isEmpty();
    const bool same = m_first->text() == m_second->text();
    m_problem->setText(empty ? QStringLiteral("La contraseña no puede quedar vacía.")
                       : same ? QString()
                              : QStringLiteral("Las dos contraseñas no coinciden."));
    m_ok->setEnabled(!empty && same);
}
