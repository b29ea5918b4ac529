/*
 * Builds the two-pane browser window on top of a FileSysController and keeps it in step with the
 * controller's localChanged, remoteChanged and selectionChanged signals. Clicks and key presses
 * call the controller, which changes its public lists and paths and then signals; the _fill
 * methods rebuild the trees from those lists. Each row carries its keys in item data: column 0
 * holds whether it can be opened, column 1 the path or name used for selection, column 2 the
 * remote entry's second field. Selection is drawn as row colour rather than Qt selection. The
 * arrow and delete buttons reflect how much is selected on each side.
 */
#include "transfer/file_system_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "transfer/file_sys_controller.h"

namespace {
QString deleteStyle(bool active)
{
    // Delete buttons are red while their side has a selection and grey otherwise.
    return QStringLiteral("background:%1;color:white;border-radius:4px;padding:4px;")
        .arg(active ? QStringLiteral("#BB0000") : QStringLiteral("#E2E2E2"));
}
}

FileSystemScreen::FileSystemScreen(FileSysController *controller, const Facts &f, QWidget *parent)
    : QWidget(parent), m_c(controller)
{
    const auto l10n = AppLocalizations::of();
    setObjectName(QStringLiteral("fileSystemScreen"));
    setStyleSheet(QStringLiteral("#fileSystemScreen{background:white;border-radius:10px;}"));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QFrame;
    title->setFixedHeight(40);
    title->setStyleSheet(QStringLiteral("background:#EFEFEF;"));
    auto *tl = new QHBoxLayout(title);
    tl->addStretch();
    tl->addWidget(new QLabel(l10n.fileexplorercloselabel()));
    tl->addStretch();
    auto *close = new QPushButton(QStringLiteral("×"));
    close->setToolTip(l10n.fileexplorercloselabel());
    // The close button only calls the onClose hook; without one it does nothing.
    connect(close, &QPushButton::clicked, this, [this] { if (onClose) onClose(); });
    tl->addWidget(close);
    outer->addWidget(title);

    auto *panes = new QHBoxLayout;
    panes->addWidget(_pane(true, f), 1);
    auto *strip = new QWidget;
    strip->setFixedWidth(50);
    auto *sl = new QVBoxLayout(strip);
    m_send = new QPushButton(QStringLiteral("→"));
    m_receive = new QPushButton(QStringLiteral("←"));
    // Each arrow button gets its own opacity effect, which _fillSelection casts back to dim the
    // button.
    for (auto *b : {m_send, m_receive}) {
        b->setGraphicsEffect(new QGraphicsOpacityEffect(b));
        sl->addWidget(b);
    }
    panes->addWidget(strip);
    panes->addWidget(_pane(false, f), 1);
    outer->addLayout(panes);

    // The arrows send the local selection to remotePath and fetch the remote selection into
    // localFolder.
    connect(m_send, &QPushButton::clicked, this, [this] { if (m_c) m_c->sendFiles(); });
    connect(m_receive, &QPushButton::clicked, this, [this] { if (m_c) m_c->receiveFiles(); });
    if (m_c) {
        connect(m_c, &FileSysController::localChanged, this, &FileSystemScreen::_fillLocal);
        connect(m_c, &FileSysController::remoteChanged, this, &FileSystemScreen::_fillRemote);
        connect(m_c, &FileSysController::selectionChanged, this, &FileSystemScreen::_fillSelection);
    }
    // The signals cover only later changes, so the three fills run once here; they need the trees,
    // path fields and buttons created above and return early without a controller.
    _fillLocal();
    _fillRemote();
    _fillSelection();
}

QWidget *FileSystemScreen::_pane(bool local, const Facts &f)
{
    const auto l10n = AppLocalizations::of();
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    if (local) {
        v->addWidget(new QLabel(l10n.locallabel() + QStringLiteral(": ") + f.localName + QStringLiteral(" (") + f.localId + QStringLiteral(") ")));
        v->addWidget(new QLabel(f.localDescr + QStringLiteral(" (") + f.localIp + QStringLiteral(") ")));
    } else {
        v->addWidget(new QLabel(l10n.remotelabel() + QStringLiteral(": ") + f.remoteName + QStringLiteral(" (") + f.remoteId + QStringLiteral(") ")));
        v->addWidget(new QLabel(f.remoteDescr + QStringLiteral(" (") + f.remoteIp + QStringLiteral(") ")));
    }
    auto *bar = new QHBoxLayout;
    auto *home = new QPushButton(QStringLiteral("⌂"));
    auto *up = new QPushButton(QStringLiteral("↑"));
    auto *path = new QLineEdit;
    auto *refresh = new QPushButton(QStringLiteral("⟳"));
    auto *del = new QPushButton(QStringLiteral("🗑"));
    for (QWidget *x : std::initializer_list<QWidget *>{home, up, path, refresh, del})
        bar->addWidget(x);
    v->addLayout(bar);
    // Columns are icon, name, size and date. Qt selection is off because the selection lives in
    // the controller and is painted by _fillSelection.
    auto *list = new QTreeWidget;
    list->setColumnCount(4);
    list->setHeaderLabels({QString(), l10n.namelabel(), l10n.sizelabel(), l10n.datemodifiedlabel()});
    list->header()->setStyleSheet(QStringLiteral("QHeaderView::section{background:#E2E2E2;}"));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    v->addWidget(list);
    if (local) {
        m_local = list;
        m_localPath = path;
        m_localDelete = del;
        connect(home, &QPushButton::clicked, this, [this] { if (m_c) m_c->getDir(QString()); });
        // Up opens the parent of localFolder, e.g. "/home/u/docs" gives "/home/u".
        connect(up, &QPushButton::clicked, this, [this] { if (m_c) m_c->getDir(QFileInfo(m_c->localFolder).path()); });
        connect(path, &QLineEdit::returnPressed, this, [this, path] { if (m_c) m_c->getDir(path->text()); });
        connect(refresh, &QPushButton::clicked, this, [this] { if (m_c) m_c->getDir(m_c->localFolder); });
        connect(del, &QPushButton::clicked, this, [this] { requestDelete(QStringLiteral("local")); });
        connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) {
            if (m_c) m_c->toggleLocal(it->data(1, Qt::UserRole).toString());
        });
        // The folder is taken out of the selection, where the preceding click may have put it,
        // before it is opened.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
            if (!m_c || !it->data(0, Qt::UserRole).toBool())
                return;
            const QString p = it->data(1, Qt::UserRole).toString();
            m_c->localSelection.removeAll(p);
            m_c->getDir(p);
        });
    } else {
        m_remote = list;
        m_remotePath = path;
        m_remoteDelete = del;
        // The remote home is "/Users", replacing remotePath.
        connect(home, &QPushButton::clicked, this, [this] { if (m_c) m_c->getRemoteDir(QStringLiteral("/Users"), false, true); });
        connect(up, &QPushButton::clicked, this, [this] {
            // Up replaces remotePath with its parent: "/Users/a" gives "/Users", and "/Users"
            // gives "/".
            if (m_c) m_c->getRemoteDir(QFileInfo(m_c->remotePath).path(), false, true);
        });
        connect(path, &QLineEdit::returnPressed, this, [this, path] { if (m_c) m_c->getRemoteDir(path->text(), false, true); });
        connect(refresh, &QPushButton::clicked, this, [this] { if (m_c) m_c->getRemoteDir(m_c->remotePath, false, true); });
        connect(del, &QPushButton::clicked, this, [this] { requestDelete(QStringLiteral("remote")); });
        connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) {
            if (m_c) m_c->toggleRemote(it->data(1, Qt::UserRole).toString());
        });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
            if (!m_c || !it->data(0, Qt::UserRole).toBool())
                return;
            // In the D layout the row's second field, kept in column 2's data, is opened as a
            // whole path; in the F layout the name is appended to remotePath.
            if (m_c->listingForm == QLatin1String("D"))
                m_c->getRemoteDir(it->data(2, Qt::UserRole).toString(), false, true);
            else
                m_c->getRemoteDir(it->data(1, Qt::UserRole).toString(), true, false);
        });
    }
    return w;
}

void FileSystemScreen::_fillLocal()
{
    if (!m_c)
        return;
    m_local->clear();
    m_localPath->setText(m_c->localFolder);
    // Names are shown relative to localFolder, while the full path stays in column 1's data for
    // selection and navigation.
    const QDir base(m_c->localFolder);
    for (const LocalEntry &e : m_c->localEntries) {
        auto *it = new QTreeWidgetItem(m_local);
        it->setIcon(0, style()->standardIcon(e.isDir ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        it->setText(1, base.relativeFilePath(e.path));
        it->setData(1, Qt::UserRole, e.path);
        it->setData(0, Qt::UserRole, e.isDir);
        // Folders leave size and date empty; files show formatSize and the last access time.
        if (!e.isDir) {
            it->setText(2, FileSysController::formatSize(e.size));
            it->setText(3, QLocale().toString(e.lastAccess, QLocale::ShortFormat));
        }
    }
    _fillSelection();
}

void FileSystemScreen::_fillRemote()
{
    if (!m_c)
        return;
    m_remote->clear();
    m_remotePath->setText(m_c->remotePath);
    const bool d = m_c->listingForm == QLatin1String("D");
    for (const QStringList &f : m_c->remoteEntries) {
        auto *it = new QTreeWidgetItem(m_remote);
        // Field positions depend on the layout. D reads name 5, size 3, type 4 and date 2. F
        // follows listingReply's "F|name|date|type|size" and reads name 1, date 2, type 3 and size
        // 4.
        const QString name = d ? f.value(5) : f.value(1);
        const QString size = d ? f.value(3) : f.value(4);
        const QString type = d ? f.value(4) : f.value(3);
        const QString date = d ? f.value(2) : f.value(2);
        bool folder = false;
        QStyle::StandardPixmap icon = QStyle::SP_FileIcon;
        // The icon is chosen in order: a ".app" name, then type 32 or 38 as a file, then size "0"
        // with type 3 or 5 as a drive, then any other size "0" as an openable folder.
        // "F|Docs|…|16|0" ends as a folder and "F|a.txt|…|38|5" as a file.
        if (name.endsWith(QLatin1String(".app")))
            icon = QStyle::SP_DesktopIcon;
        else if (type == QLatin1String("32") || type == QLatin1String("38"))
            icon = QStyle::SP_FileIcon;
        else if (size == QLatin1String("0") && (type == QLatin1String("3") || type == QLatin1String("5")))
            icon = QStyle::SP_DriveHDIcon;
        else if (size == QLatin1String("0")) {
            icon = QStyle::SP_DirIcon;
            folder = true;
        }
        it->setIcon(0, style()->standardIcon(icon));
        // Besides folders, a type 32 entry of size 0 can be opened too, though its icon is not the
        // folder's.
        it->setData(0, Qt::UserRole, folder || (size == QLatin1String("0") && type == QLatin1String("32")));
        it->setText(1, name);
        it->setData(1, Qt::UserRole, name);
        it->setData(2, Qt::UserRole, f.value(1));
        // A size of "0" shows as blank.
        it->setText(2, size == QLatin1String("0") ? QStringLiteral(" ") : size);
        // F-layout dates are parsed as yyyyMMddHHmmss and shown as a short date plus HH:mm, while
        // "0" or empty leaves the column blank. D-layout dates are shown as sent.
        if (!d && date != QLatin1String("0") && !date.isEmpty()) {
            const QDateTime t = QDateTime::fromString(date, QStringLiteral("yyyyMMddHHmmss"));
            it->setText(3, QLocale().toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm")));
        } else if (d) {
            it->setText(3, date);
        }
    }
    _fillSelection();
}

void FileSystemScreen::_fillSelection()
{
    if (!m_c)
        return;
    auto paint = [](QTreeWidget *list, const QStringList &sel, bool remote, const QString &prefix) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = list->topLevelItem(i);
            // Remote keys are rebuilt as prefix plus name, the form toggleRemote stores, so
            // "b.txt" under "/Users/a" matches "/Users/a/b.txt"; the prefix is "/" at the root or
            // with an empty path.
            const QString key = remote ? prefix + it->data(1, Qt::UserRole).toString() : it->data(1, Qt::UserRole).toString();
            const QColor c = sel.contains(key) ? QColor(0xFF, 0xEC, 0xB3) : QColor(Qt::white);
            for (int col = 0; col < 4; ++col)
                it->setBackground(col, c);
        }
    };
    paint(m_local, m_c->localSelection, false, {});
    paint(m_remote, m_c->remoteSelection, true,
          (m_c->remotePath == QLatin1String("/") ? QString() : m_c->remotePath) + QLatin1Char('/'));
    m_send->setText(QStringLiteral("→ %1").arg(m_c->localSelection.size()));
    m_receive->setText(QStringLiteral("← %1").arg(m_c->remoteSelection.size()));
    // Arrow buttons dim to 40% opacity when nothing is selected; the cast relies on the effect set
    // in the constructor.
    static_cast<QGraphicsOpacityEffect *>(m_send->graphicsEffect())->setOpacity(m_c->localSelection.isEmpty() ? 0.4 : 1);
    static_cast<QGraphicsOpacityEffect *>(m_receive->graphicsEffect())->setOpacity(m_c->remoteSelection.isEmpty() ? 0.4 : 1);
    m_localDelete->setStyleSheet(deleteStyle(!m_c->localSelection.isEmpty()));
    m_remoteDelete->setStyleSheet(deleteStyle(!m_c->remoteSelection.isEmpty()));
}

void FileSystemScreen::requestDelete(const QString &side)
{
    if (!m_c)
        return;
    const bool local = side == QLatin1String("local");
    // With nothing selected on that side, no dialog is shown.
    if ((local ? m_c->localSelection : m_c->remoteSelection).isEmpty())
        return;
    bool go = false;
    // When set, the confirmDelete hook replaces the dialog; otherwise only the Yes button
    // confirms, so Cancel or closing the box keeps everything.
    if (confirmDelete) {
        go = confirmDelete(side);
    } else {
        const auto l10n = AppLocalizations::of();
        QMessageBox box(QMessageBox::Warning, l10n.warninglabel().toUpper(), l10n.confirmdeleting(side), QMessageBox::NoButton, this);
        auto *yes = box.addButton(l10n.yeslabel(), QMessageBox::AcceptRole);
        box.addButton(l10n.cancellabel(), QMessageBox::RejectRole);
        box.exec();
        go = box.clickedButton() == yes;
    }
    // Deletes the whole selection of that side.
    if (go)
        m_c->deleteElement(side);
}

void FileSystemScreen::keyPressEvent(QKeyEvent *e)
{
    // multiSelect is on only while Ctrl or Meta is held, so clicks then add to the selection
    // instead of replacing it.
    if (m_c && (e->key() == Qt::Key_Control || e->key() == Qt::Key_Meta))
        m_c->isCmd(true);
    QWidget::keyPressEvent(e);
}

void FileSystemScreen::keyReleaseEvent(QKeyEvent *e)
{
    if (m_c && (e->key() == Qt::Key_Control || e->key() == Qt::Key_Meta))
        m_c->isCmd(false);
    QWidget::keyReleaseEvent(e);
}
