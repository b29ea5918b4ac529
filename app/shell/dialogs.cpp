/*
 * Builds and opens the "Cache empty" notice: a title label, a body label and a close button pushed
 * to the right by a stretch, all owned by the dialog.
 */
#include "shell/dialogs.h"

#include "l10n/app_localizations.h"
#include "shell/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QDialog *dialogBuilder(QWidget *context)
{
    // Parenting to the top-level window of context makes the dialog modal to that whole window; a
    // null context gives a parentless dialog.
    auto *dlg = new QDialog(context ? context->window() : nullptr);
    dlg->setObjectName(QStringLiteral("cacheEmptyDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Talvion Remote"));
    auto *col = new QVBoxLayout(dlg);
    auto *title = new QLabel(QStringLiteral("Talvion Remote"), dlg);
    kMessagetextStyle.applyTo(title);
    auto *content = new QLabel(QStringLiteral("Cache empty"), dlg);
    content->setObjectName(QStringLiteral("dialogContent"));
    kbodyTextStyle.applyTo(content);
    col->addWidget(title);
    col->addWidget(content);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(AppLocalizations::of().close(), dlg);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QPushButton::clicked, dlg, &QDialog::accept);
    row->addWidget(close);
    col->addLayout(row);
    // open() shows the dialog without a nested event loop, so the pointer comes back at once;
    // WA_DeleteOnClose frees it once closed, so callers must not keep it.
    dlg->setModal(true);
    dlg->open();
    return dlg;
}
