/*
 * Runs a lookup when its button is clicked, through the form's own handler or through one dialog
 * shared by the process. Installed() holds that dialog with its owner and the connection that
 * clears it when the owner is destroyed. SetLookupDialog keeps the three in step, and Click reads
 * the dialog at the moment of use.
 */
#include "TZPField.h"
#include "Error.h"
#include "MessageService.h"

namespace zentra {

namespace {

struct InstalledDialog {
    QPointer<QObject> owner;
    TZPField::LookupDialog dialog;
    QMetaObject::Connection ownerGone;
};

InstalledDialog& Installed()
{
    static InstalledDialog installed;
    return installed;
}

}  // namespace

TZPField::TZPField(QWidget* parent, const QString& name) : QToolButton(parent)
{
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral(u"\u2026"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &TZPField::Click);
}

void TZPField::SetText(const QString& text)
{
    m_text = text;
    ShowTip();
}

void TZPField::SetHint(const QString& hint)
{
    m_hint = hint;
    ShowTip();
}

void TZPField::ShowTip()
{
    if (m_text.isEmpty()) setToolTip(m_hint);
    else if (m_hint.isEmpty()) setToolTip(m_text);
    else setToolTip(m_hint + QLatin1Char('\n') + m_text);
}

void TZPField::Click()
{
    if (!isEnabled()) return;
    Guard([this] {
        if (OnClick) {
            OnClick(this);
            return;
        }
        if (AssignSQL) AssignSQL(this);
        // Copied: the dialog may install another one while it runs.
        const LookupDialog dialog = Installed().dialog;
        if (!dialog) throw Error(QStringLiteral("%1: no hay una lista de valores disponible.").arg(objectName()));
        dialog(this);
    });
}

void TZPField::SetLookupDialog(QObject* owner, LookupDialog dialog)
{
    InstalledDialog& installed = Installed();
    // Only the current owner can remove the dialog: if B has replaced A's, a late removal by A
    // leaves B's in place.
    if (!dialog && installed.owner != owner) return;
    // Otherwise the destruction of the earlier owner would clear the dialog its successor
    // installed.
    QObject::disconnect(installed.ownerGone);
    installed.owner = dialog ? owner : nullptr;
    // A dialog given without an owner is not kept, as nothing would tell when to drop it.
    installed.dialog = installed.owner ? std::move(dialog) : LookupDialog();
    if (installed.owner)
        installed.ownerGone = QObject::connect(owner, &QObject::destroyed, [] {
            Installed().dialog = LookupDialog();
            Installed().owner = nullptr;
        });
}

bool TZPField::HasLookupDialog()
{
    return static_cast<bool>(Installed().dialog);
}

}  // namespace zentra
