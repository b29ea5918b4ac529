/*
 * Builds and runs the one-field password prompt. The constructor lays out the title, the obscured
 * field with its eye toggle, and the close and connect buttons, then wires them. Connect and Enter
 * both go through submit, which accepts only non-empty text; close stores "0" and rejects. `ask`
 * is a coroutine that opens the dialog, waits for `finished` and returns answer(). That answer
 * stays "0" unless submit accepted.
 */
#include "components/password_dialog.h"

#include "l10n/app_localizations.h"
#include "shell/notifications.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroSignal>

PasswordDialog::PasswordDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    const AppLocalizations l10n = AppLocalizations::of();
    setObjectName(QStringLiteral("passwordDialog"));
    setModal(true);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("passwordDialogTitle"));
    m_title->setWordWrap(true);
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    layout->addWidget(m_title);

    auto *row = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("passwordDialogField"));
    m_field->setPlaceholderText(l10n.passwordText());
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMinimumWidth(240);
    row->addWidget(m_field, 1);
    m_eye = new QToolButton(this);
    m_eye->setObjectName(QStringLiteral("passwordDialogEye"));
    m_eye->setCheckable(true);
    m_eye->setText(QStringLiteral("\u25C9"));
    m_eye->setToolTip(l10n.passwordText());
    row->addWidget(m_eye);
    layout->addLayout(row);
    // Checked shows the text in plain form; unchecked obscures it again.
    connect(m_eye, &QToolButton::toggled, this, [this](bool plain) {
        m_field->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(l10n.close(), this);
    m_close->setObjectName(QStringLiteral("passwordDialogClose"));
    m_close->setFlat(true);
    // Auto-default is off on both buttons, so Enter in the field reaches submit only through
    // returnPressed and does not also click a default button.
    m_close->setAutoDefault(false);
    m_connect = new QPushButton(l10n.connect(), this);
    m_connect->setObjectName(QStringLiteral("passwordDialogConnect"));
    m_connect->setAutoDefault(false);
    buttons->addWidget(m_close);
    buttons->addWidget(m_connect);
    layout->addLayout(buttons);

    connect(m_connect, &QPushButton::clicked, this, &PasswordDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &PasswordDialog::submit);
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Escape rejects without this step and keeps the "0" the member starts with, so both ways
        // out give the same answer.
        m_answer = QStringLiteral("0");
        reject();
    });
}

QString PasswordDialog::title() const
{
    return m_title->text();
}

void PasswordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Deferred to the next event-loop pass so the focus lands once showing has finished. The
    // QPointer skips the call if the field is already gone.
    QTimer::singleShot(0, m_field, [f = QPointer<QLineEdit>(m_field)] {
        if (f)
            f->setFocus(Qt::OtherFocusReason);
    });
}

void PasswordDialog::submit()
{
    const QString text = m_field->text();
    // An empty field shows the not-valid message and leaves the dialog open with the answer
    // unchanged.
    if (text.isEmpty()) {
        showMessage(AppLocalizations::of().credentialsnotvalid(), 3);
        return;
    }
    m_answer = text;
    accept();
}

QCoro::Task<QString> PasswordDialog::ask(QString title, QWidget *parent)
{
    // Falls back to the active window, which can also be null; the dialog then has no parent.
    if (!parent)
        parent = QApplication::activeWindow();
    QPointer<PasswordDialog> dialog = new PasswordDialog(title, parent);
    // Not deleted on close, so answer() can still be read after `finished`. The deleteLater below
    // releases it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    // Suspends until the dialog finishes. If the dialog was destroyed meanwhile, the QPointer is
    // null and "0" stands in as "no answer".
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return QStringLiteral("0");
    const QString answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}
