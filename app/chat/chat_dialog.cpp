/*
 * A fixed-width frame that shows and drives one ChatController. The constructor builds a header
 * with minimize and close buttons, a list of tiles and an input row, wires those controls to the
 * controller, and connects the controller's signals back to _rebuild, _applyState and the input
 * field. _rebuild recreates every list item from the controller's tiles on each change, and
 * _applyState maps its minimized and closed flags to the frame's height and visibility. With a
 * null controller the handlers do nothing and the list stays empty.
 */
#include "chat/chat_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"

namespace {
constexpr auto kOrange = "#FF5F15";

// The account icon before the first bubble of the other end's run: a grey
// disc with a head and shoulders (drawn, so no icon font is needed).
QPixmap accountIcon()
{
    // A 20-pixel transparent square, so only the drawn disc shows over the background.
    QPixmap px(20, 20);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9E, 0x9E, 0x9E));
    p.drawEllipse(QRectF(0, 0, 20, 20));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.5, 3.5, 7, 7));
    // drawChord takes angles in sixteenths of a degree, so 180 * 16 is the upper half of an
    // ellipse; the part below the pixmap's bottom edge is cut off, leaving shoulders.
    p.drawChord(QRectF(3.5, 11.5, 13, 12), 0, 180 * 16);
    return px;
}
}

ChatDialog::ChatDialog(ChatController *controller, QWidget *parent) : QFrame(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("chatDialog"));
    setFixedWidth(320);
    setStyleSheet(QStringLiteral("#chatDialog{background:white;border-radius:10px;}"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QFrame;
    header->setFixedHeight(40);
    header->setStyleSheet(QStringLiteral("background:%1;color:white;").arg(QLatin1String(kOrange)));
    auto *hl = new QHBoxLayout(header);
    hl->addWidget(new QLabel(QStringLiteral("Chat")));
    hl->addStretch();
    // Both buttons get the same flat 28 by 28 style in the loop below.
    m_minimize = new QPushButton(QStringLiteral("–"));
    m_close = new QPushButton(QStringLiteral("×"));
    for (auto *b : {m_minimize, m_close}) {
        b->setFlat(true);
        b->setFixedSize(28, 28);
        hl->addWidget(b);
    }
    outer->addWidget(header);

    m_body = new QWidget;
    auto *bl = new QVBoxLayout(m_body);
    m_list = new QListWidget;
    m_list->setFixedHeight(310);
    m_list->setStyleSheet(QStringLiteral("background:white;border:none;"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    bl->addWidget(m_list);
    auto *row = new QHBoxLayout;
    m_field = new QLineEdit;
    m_field->setFixedWidth(240);
    // The placeholder comes from the application's localized strings.
    m_field->setPlaceholderText(AppLocalizations::of().typeamessage());
    m_send = new QPushButton(QStringLiteral("➤"));
    row->addWidget(m_field);
    row->addWidget(m_send);
    bl->addLayout(row);
    outer->addWidget(m_body);

    connect(m_minimize, &QPushButton::clicked, this, [this] { if (m_controller) m_controller->minimize(); });
    connect(m_close, &QPushButton::clicked, this, [this] { if (m_controller) m_controller->close(); });
    // Enter sends a non-empty text; the button sends whatever is there.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_controller && !m_field->text().isEmpty())
            m_controller->sendChat(m_field->text());
    });
    // Unlike Enter, the button also sends an empty text.
    connect(m_send, &QPushButton::clicked, this, [this] { if (m_controller) m_controller->sendChat(m_field->text()); });
    // The controller's input mirrors the field; the field itself is cleared only through the
    // inputReset signal.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &t) { if (m_controller) m_controller->input = t; });
    if (m_controller) {
        connect(m_controller, &ChatController::tilesChanged, this, &ChatDialog::_rebuild);
        connect(m_controller, &ChatController::stateChanged, this, &ChatDialog::_applyState);
        connect(m_controller, &ChatController::inputReset, this, [this] {
            m_field->clear();
            m_field->setFocus();
        });
    }
    // Initial sync, since the controller may already hold tiles and flags before the dialog
    // exists.
    _rebuild();
    _applyState();
}

void ChatDialog::_applyState()
{
    if (!m_controller)
        return;
    m_body->setVisible(!m_controller->minimized());
    // Forty pixels is the header's height, so a minimized dialog shows only its header.
    setFixedHeight(m_controller->minimized() ? 40 : 450);
    // A closed conversation hides the whole frame, header included.
    setVisible(!m_controller->closed());
}

void ChatDialog::_rebuild()
{
    // Clearing deletes the old items and their widgets; every change rebuilds the whole list.
    m_list->clear();
    if (!m_controller)
        return;
    for (const ChatTile &t : m_controller->tiles()) {
        auto *item = new QListWidgetItem(m_list);
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(4, 2, 4, 2);
        if (t.kind == ChatTile::Kind::Title) {
            auto *l = new QLabel(t.text);
            l->setAlignment(Qt::AlignCenter);
            l->setStyleSheet(QStringLiteral("color:grey;"));
            v->addWidget(l);
        } else {
            const bool left = t.side == QLatin1String("left");
            if (!t.header.isEmpty()) {
                auto *h = new QLabel(t.header);
                h->setStyleSheet(QStringLiteral("color:grey;font-size:10px;"));
                h->setAlignment(left ? Qt::AlignLeft : Qt::AlignRight);
                v->addWidget(h);
            }
            auto *line = new QHBoxLayout;
            // Left bubbles always get a 23-pixel avatar slot, even without the icon, so the
            // bubbles of one run line up.
            if (left) {
                auto *avatar = new QLabel;
                avatar->setObjectName(QStringLiteral("chatAvatar"));
                if (t.showAvatar)
                    avatar->setPixmap(accountIcon());
                avatar->setFixedWidth(23);
                line->addWidget(avatar);
            } else {
                // The leading stretch pushes this end's bubbles to the right edge.
                line->addStretch();
            }
            auto *bubble = new QLabel(t.text);
            bubble->setWordWrap(true);
            bubble->setStyleSheet(left ? QStringLiteral("background:%1;color:white;border-radius:10px;padding:6px;")
                                             .arg(QLatin1String(kOrange))
                                       : QStringLiteral("background:white;color:black;border-radius:10px;padding:6px;"
                                                        "border:1px solid #E2E2E2;"));
            line->addWidget(bubble);
            if (left)
                line->addStretch();
            v->addLayout(line);
        }
        // The size hint is taken from the finished widget so that each row is tall enough for its
        // header and wrapped text.
        item->setSizeHint(w->sizeHint());
        m_list->setItemWidget(item, w);
    }
    // Keeps the newest tile in view after each rebuild.
    m_list->scrollToBottom();
}

QStringList ChatDialog::shownTexts() const
{
    QStringList out;
    // Collects, per row, the non-empty texts of its labels (title, header, bubble); avatar labels
    // have no text and are skipped.
    for (int i = 0; i < m_list->count(); ++i)
        if (QWidget *w = m_list->itemWidget(m_list->item(i)))
            for (QLabel *l : w->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    out << l->text();
    return out;
}
