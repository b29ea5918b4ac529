// talvion-e2e-desk: the host's desktop for the demo and the end-to-end test.
//   talvion-e2e-desk window [--report FILE]   a full-screen window: four coloured
//       blocks (a pattern the viewer's picture is checked against), a button and
//       a text field; clicks and typed text are appended to FILE, one per line.
//   talvion-e2e-desk drag FILE                a small window (cyan) that drags FILE's URL when pressed.
//   talvion-e2e-desk grab FILE [SCALE]        saves a screenshot of $DISPLAY (PNG), optionally enlarged.
//   talvion-e2e-desk find FILE RRGGBB         prints "x y count" of the pixels near a colour
//                                             [in the region X0 Y0 X1 Y1].
//   talvion-e2e-desk bands FILE RRGGBB X0 Y0 X1 Y1  y-centres of the rows of things
//                                             in that colour inside the region, top down.
//   talvion-e2e-desk invert IN OUT            keeps only near-white text, as black on white (OCR).
//   talvion-e2e-desk lift IN OUT RRGGBB        light text on that colour, as black on white (OCR).
//   talvion-e2e-desk credentials SECRETS      prints "ID PASSWORD" from an instance's secret file.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <vector>

namespace {
QString g_report;

void report(const QString &line)
{
    if (g_report.isEmpty())
        return;
    QFile f(g_report);
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        f.write(line.toUtf8() + '\n');
        f.close();
    }
}

class Block : public QWidget
{
public:
    explicit Block(const QColor &c, QWidget *parent = nullptr) : QWidget(parent)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
        setAutoFillBackground(true);
        setMinimumSize(120, 90);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        report(QStringLiteral("click %1 %2").arg(palette().color(QPalette::Window).name()).arg(e->button()));
    }
};

int runWindow(const QStringList &args)
{
    const int r = args.indexOf(QStringLiteral("--report"));
    if (r >= 0 && r + 1 < args.size())
        g_report = args.at(r + 1);

    QWidget w;
    w.setWindowTitle(QStringLiteral("Talvion Demo Desk"));
    QPalette p = w.palette();
    p.setColor(QPalette::Window, Qt::white);
    w.setPalette(p);
    w.setAutoFillBackground(true);
    auto *v = new QVBoxLayout(&w);
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->addWidget(new Block(QColor(255, 0, 0)), 0, 0);
    grid->addWidget(new Block(QColor(0, 255, 0)), 0, 1);
    grid->addWidget(new Block(QColor(0, 0, 255)), 1, 0);
    grid->addWidget(new Block(QColor(255, 255, 0)), 1, 1);
    v->addLayout(grid, 4);
    auto *row = new QHBoxLayout;
    auto *button = new QPushButton(QStringLiteral("Click me"));
    button->setMinimumHeight(60);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("deskField"));
    field->setPlaceholderText(QStringLiteral("type here"));
    field->setMinimumHeight(60);
    QFont f = field->font();
    f.setPointSize(20);
    field->setFont(f);
    button->setFont(f);
    auto *status = new QLabel(QStringLiteral("clicks: 0"));
    status->setFont(f);
    row->addWidget(button);
    row->addWidget(field, 1);
    row->addWidget(status);
    v->addLayout(row, 1);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
        status->setText(QStringLiteral("clicks: %1").arg(clicks));
        report(QStringLiteral("button %1").arg(clicks));
    });
    QObject::connect(field, &QLineEdit::textChanged, [](const QString &t) { report(QStringLiteral("text ") + t); });
    w.setGeometry(QGuiApplication::primaryScreen()->geometry());
    w.showFullScreen();
    field->setFocus();
    std::printf("desk window ready\n");
    std::fflush(stdout);
    return qApp->exec();
}

// A small always-on-top window that drags a file: pressing it starts a drag
// carrying the file's URL (as a file manager's icon would); the outcome is
// printed when the drag ends.
class DragSource : public QLabel
{
public:
    explicit DragSource(const QString &file) : m_file(file)
    {
        setText(QStringLiteral("drag ") + QFileInfo(file).fileName());
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0, 255, 255));
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        std::printf("drag started\n");
        std::fflush(stdout);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended %s\n", action == Qt::CopyAction ? "copied" : "ignored");
        std::fflush(stdout);
    }

private:
    QString m_file;
};

int runDrag(const QStringList &args)
{
    if (args.size() < 2 || !QFileInfo(args.at(1)).isFile()) {
        std::fprintf(stderr, "usage: talvion-e2e-desk drag FILE\n");
        return 2;
    }
    DragSource w(QFileInfo(args.at(1)).absoluteFilePath());
    w.setWindowTitle(QStringLiteral("Talvion Drag Source"));
    w.setWindowFlag(Qt::WindowStaysOnTopHint);
    w.resize(160, 60);
    w.move(0, 0);
    w.show();
    std::printf("drag window ready\n");
    std::fflush(stdout);
    return qApp->exec();
}

// Centroid and count of the pixels close to a colour: "x y count".
int runFind(const QStringList &args)
{
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: talvion-e2e-desk find FILE RRGGBB [X0 Y0 X1 Y1]\n");
        return 2;
    }
    const QImage img = QImage(args.at(1)).convertToFormat(QImage::Format_RGB32);
    const QColor want(QLatin1Char('#') + args.at(2));
    if (img.isNull() || !want.isValid())
        return 2;
    // Optional region "X0 Y0 X1 Y1" (pixels, end excluded).
    QRect area = img.rect();
    if (args.size() >= 7)
        area = QRect(QPoint(args.at(3).toInt(), args.at(4).toInt()), QPoint(args.at(5).toInt() - 1, args.at(6).toInt() - 1)) & img.rect();
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            if (qAbs(qRed(p) - want.red()) < 60 && qAbs(qGreen(p) - want.green()) < 60 && qAbs(qBlue(p) - want.blue()) < 60) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    }
    if (n == 0) {
        std::printf("0 0 0\n");
        return 1;
    }
    std::printf("%lld %lld %lld\n", sx / n, sy / n, n);
    return 0;
}

// Horizontal bands of a colour inside a region (glyphs in a column of
// buttons): one "y" line per band, top down; bands are split by empty rows.
int runBands(const QStringList &args)
{
    if (args.size() < 7) {
        std::fprintf(stderr, "usage: talvion-e2e-desk bands FILE RRGGBB X0 Y0 X1 Y1\n");
        return 2;
    }
    const QImage img = QImage(args.at(1)).convertToFormat(QImage::Format_RGB32);
    const QColor want(QLatin1Char('#') + args.at(2));
    if (img.isNull() || !want.isValid())
        return 2;
    const QRect area = QRect(QPoint(args.at(3).toInt(), args.at(4).toInt()), QPoint(args.at(5).toInt() - 1, args.at(6).toInt() - 1)) & img.rect();
    int start = -1;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool hit = false;
        if (y <= area.bottom()) {
            const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = area.left(); x <= area.right() && !hit; ++x)
                hit = qAbs(qRed(line[x]) - want.red()) < 40 && qAbs(qGreen(line[x]) - want.green()) < 40
                      && qAbs(qBlue(line[x]) - want.blue()) < 40;
        }
        if (hit && start < 0)
            start = y;
        if (!hit && start >= 0) {
            std::printf("%d\n", (start + y - 1) / 2);
            start = -1;
        }
    }
    return 0;
}

int runGrab(const QStringList &args)
{
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: talvion-e2e-desk grab FILE\n");
        return 2;
    }
    QScreen *s = QGuiApplication::primaryScreen();
    const QPixmap px = s ? s->grabWindow(0) : QPixmap();
    const int scale = args.size() > 2 ? args.at(2).toInt() : 1;
    const QPixmap out = scale > 1 ? px.scaled(px.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation) : px;
    if (out.isNull() || !out.save(args.at(1), "PNG")) {
        std::fprintf(stderr, "talvion-e2e-desk: screenshot failed\n");
        return 1;
    }
    return 0;
}
}

// Grey, inverted and contrast-stretched copy of an image: light text on a
// coloured card becomes dark text on a light ground, which OCR reads.
int runInvert(const QStringList &args)
{
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: talvion-e2e-desk invert IN OUT\n");
        return 2;
    }
    QImage img(args.at(1));
    if (img.isNull())
        return 1;
    img = img.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < img.height(); ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x)
            line[x] = line[x] > 225 ? 0 : 255;   // only near-white text stays (as black)
    }
    return img.save(args.at(2), "PNG") ? 0 : 1;
}

// Light text on a coloured ground (chat bubbles, headers, cards), as black on
// a plain white page: a light pixel counts as text when the ground colour lies
// close on its left and right and above and below it (so the white around a
// coloured shape stays white). OCR reads the result.
int runLift(const QStringList &args)
{
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: talvion-e2e-desk lift IN OUT RRGGBB\n");
        return 2;
    }
    const QImage img = QImage(args.at(1)).convertToFormat(QImage::Format_RGB32);
    const QColor want(QLatin1Char('#') + args.at(3));
    if (img.isNull() || !want.isValid())
        return 1;
    const int w = img.width(), h = img.height(), reach = 14;
    std::vector<char> ground(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ground[size_t(y) * w + x] = qAbs(qRed(line[x]) - want.red()) < 40 && qAbs(qGreen(line[x]) - want.green()) < 40
                                        && qAbs(qBlue(line[x]) - want.blue()) < 40;
    }
    const auto isGround = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && ground[size_t(y) * w + x]; };
    const auto near = [&](int x, int y, int dx, int dy) {
        for (int k = 1; k <= reach; ++k)
            if (isGround(x + k * dx, y + k * dy))
                return true;
        return false;
    };
    QImage out(w, h, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        uchar *o = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            if (ground[size_t(y) * w + x] || qGray(line[x]) < 170)
                continue;
            if (near(x, y, -1, 0) && near(x, y, 1, 0) && near(x, y, 0, -1) && near(x, y, 0, 1))
                o[x] = 0;
        }
    }
    return out.save(args.at(2), "PNG") ? 0 : 1;
}

// The ID and password an instance keeps in its own secret file (the "me"
// record, stored as JSON text). Nothing is printed until the instance has
// logged in and saved an ID.
int runCredentials(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    QFile f(args.at(1));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject me = QJsonDocument::fromJson(all.value(QStringLiteral("me")).toString().toUtf8()).object();
    const QString id = me.value(QStringLiteral("id_remote")).toString();
    const QString password = me.value(QStringLiteral("password_remote")).toString();
    if (id.isEmpty() || password.isEmpty())
        return 1;
    std::printf("%s %s\n", qPrintable(id), qPrintable(password));
    return 0;
}

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // Pixel checks need no display.
    if (!args.isEmpty() && args.first() == QLatin1String("find"))
        return runFind(args);
    if (!args.isEmpty() && args.first() == QLatin1String("invert"))
        return runInvert(args);
    if (!args.isEmpty() && args.first() == QLatin1String("lift"))
        return runLift(args);
    if (!args.isEmpty() && args.first() == QLatin1String("bands"))
        return runBands(args);
    if (!args.isEmpty() && args.first() == QLatin1String("credentials"))
        return runCredentials(args);
    QApplication app(argc, argv);
    if (!args.isEmpty() && args.first() == QLatin1String("window"))
        return runWindow(args);
    if (!args.isEmpty() && args.first() == QLatin1String("grab"))
        return runGrab(args);
    if (!args.isEmpty() && args.first() == QLatin1String("drag"))
        return runDrag(args);
    std::fprintf(stderr, "usage: talvion-e2e-desk window [--report FILE] | grab FILE [SCALE] | find FILE RRGGBB\n");
    return 2;
}
