#pragma once
// First run of the embedded default: the user chooses the demo administrator's password.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class DemoPasswordDialog : public QDialog {
    Q_OBJECT
public:
    DemoPasswordDialog(const QString& user, const QString& file, QWidget* parent = nullptr);
    QString Password() const;

private:
    void Check();
    QLineEdit* m_first;
    QLineEdit* m_second;
    QLabel* m_problem;
    QPushButton* m_ok;
};
