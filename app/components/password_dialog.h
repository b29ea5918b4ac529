#pragma once
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QToolButton;
class QLabel;

// The one-field password prompt: a modal dialog with a title, an obscured
// field with an eye toggle (focused on open), the button `connect` and the text
// button `close`. `connect` (or Enter) with an empty field shows
// `credentialsnotvalid` and stays open; otherwise the dialog closes with the
// typed text. `close` (or Escape) closes it with "0". Clicks outside do not
// dismiss it.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(const QString &title, QWidget *parent = nullptr);

    // The typed text once accepted, "0" otherwise.
    QString answer() const { return m_answer; }
    QLineEdit *field() const { return m_field; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *closeButton() const { return m_close; }
    QToolButton *eyeButton() const { return m_eye; }
    QString title() const;

    // Shows the prompt and completes with the typed text or "0".
    static QCoro::Task<QString> ask(QString title, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();
    QLabel *m_title;
    QLineEdit *m_field;
    QToolButton *m_eye;
    QPushButton *m_connect;
    QPushButton *m_close;
    QString m_answer = QStringLiteral("0");
};
