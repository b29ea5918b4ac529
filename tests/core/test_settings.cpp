#include <QtTest>
class TestSettings : public QObject { Q_OBJECT private Q_SLOTS: void placeholder() { QVERIFY(true); } };
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
