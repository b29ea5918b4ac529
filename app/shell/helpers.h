#pragma once
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>

#include <qcoro/qcorotask.h>

class QWidget;

// Labels for the invitation duration picker, parallel to timesMinutes().
QStringList times();
// Minutes for each label of times(); 0 pairs with the heading "Duration".
const QList<int> &timesMinutes();

// Language code -> display name for the language pickers.
const QMap<QString, QString> &langs();

// "<country>@<language>" for a locale name ("de" -> "Germany@Deutch").
QString getCountry(const QString &localeName);

// Completes after `duration`.
QCoro::Task<void> wait(std::chrono::milliseconds duration);
// n seconds through wait().
QCoro::Task<void> seconds(int n);

// An empty square widget x by x, for spacing.
QWidget *useGap(int x, QWidget *parent = nullptr);

// A random opaque colour (avatars).
QColor getRandomColor();

// Screen size recorded when a screen is built.
class SizeConfig {
public:
    static void init(const QWidget *screen);
    static void init(int width, int height);
    static int screenWidth();
    static int screenHeight();
};
// x / 812 of the screen height.
double getProportionateScreenHeight(double x);
