// Account records and the cipher/digest helpers.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "account/computer.h"
#include "account/group.h"
#include "account/user.h"
#include "signalling/encryption.h"

static QJsonObject obj(const char *json)
{
    // Text that is not valid JSON, or not an object, gives an empty QJsonObject.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sha256Vector()
    {
        // The digest comes back as 64 lowercase hex characters.
        QCOMPARE(encryption::generateSHA256(QStringLiteral("abc")),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void aesRoundTripAndRefusal()
    {
        const QByteArray zeros(32, '\0');
        const auto enc = encryption::encodeAES64(zeros);
        QVERIFY(enc);
        // 44 base64 characters hold 32 bytes (11 groups of 4 characters, one padding sign), so the
        // encoding adds nothing to the 32 input bytes.
        QCOMPARE(enc->size(), 44);
        QCOMPARE(encryption::decodeAES64(*enc).value(), zeros);
        // Inputs of 20 and 17 bytes are refused with an empty optional, while 32 bytes were
        // accepted above.
        QVERIFY(!encryption::encodeAES64(QByteArray(20, 'x')));
        QVERIFY(!encryption::decodeAES64(QStringLiteral("not base64!!")));
        QVERIFY(!encryption::decodeAESBytesWithPassword(QByteArray(17, 'x'), QStringLiteral("k")));
        // A wrong passphrase yields other bytes, not an error.
        const auto other = encryption::decodeAES64WithPassword(*enc, QStringLiteral("another passphrase"));
        // With a wrong passphrase the decoded output still has 32 bytes, and no error is reported.
        QVERIFY(other && *other != zeros && other->size() == 32);
        // Key derivation uses UTF-16LE code units.
        QByteArray u16;
        // Each ASCII byte is followed by a zero, so "ab" becomes 61 00 62 00. The key is the first
        // 16 bytes of its SHA-256.
        for (char c : QByteArray("ab")) { u16.append(c); u16.append('\0'); }
        QCOMPARE(encryption::deriveKey(QStringLiteral("ab")), QCryptographicHash::hash(u16, QCryptographicHash::Sha256).left(16));
    }

    void isJson()
    {
        // Any text that parses as JSON counts, even a bare "true". Non-JSON text and a non-string
        // QVariant do not.
        QVERIFY(encryption::isJSON(QStringLiteral("true")));
        QVERIFY(encryption::isJSON(QStringLiteral("{\"a\":1}")));
        QVERIFY(!encryption::isJSON(QStringLiteral("abc")));
        QVERIFY(!encryption::isJSON(QVariant(5)));
    }

    void userTokenExpiry()
    {
        const QDateTime before = QDateTime::currentDateTime();
        // expires_in of 3600 puts tokenExpiry about an hour after now. The 2-second margin allows
        // for time passing during the test.
        auto u = User::fromJson(obj(R"({"dataora_scadenza":"2030-01-02 03:04:05","expires_in":3600,"access_token":"t"})"));
        QVERIFY(u && u->tokenExpiry);
        QVERIFY(qAbs(before.secsTo(*u->tokenExpiry) - 3600) <= 2);
        // With no expires_in the expiry is about now. An empty dataora_scadenza_token leaves no
        // expiry at all.
        auto none = User::fromJson(obj(R"({"dataora_scadenza":"2030-01-02 03:04:05"})"));
        QVERIFY(none && none->tokenExpiry && qAbs(before.secsTo(*none->tokenExpiry)) <= 2);
        auto empty = User::fromJson(obj(R"({"dataora_scadenza":"2030-01-02 03:04:05","dataora_scadenza_token":""})"));
        QVERIFY(empty && !empty->tokenExpiry);
        // Round trip keeps expiry to the second and the key order.
        const QString text = u->toJsonText();
        // The text form starts with access_token, expires_in and dataora_scadenza in that order.
        QVERIFY(text.startsWith(QStringLiteral("{\"access_token\":\"t\",\"expires_in\":3600,\"dataora_scadenza\":\"2030-01-02 03:04:05\"")));
        auto back = User::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
        QVERIFY(back && back->tokenExpiry);
        // Only whole seconds are compared, because the text keeps the expiry only to the second.
        QCOMPARE(back->tokenExpiry->toSecsSinceEpoch(), u->tokenExpiry->toSecsSinceEpoch());
        auto backEmpty = User::fromJson(empty->toJson());
        QVERIFY(backEmpty && !backEmpty->tokenExpiry);
    }

    void userTypeErrors()
    {
        // dataora_scadenza is required, and a number is refused for username. For firstname a
        // number becomes its text, null becomes empty, and the unparsable date "x" is kept as an
        // invalid date rather than refused.
        QVERIFY(!User::fromJson(obj(R"({"expires_in":3600})")));                         // no dataora_scadenza
        QVERIFY(!User::fromJson(obj(R"({"dataora_scadenza":"x","username":5})")));       // number for text
        auto u = User::fromJson(obj(R"({"dataora_scadenza":"x","firstname":7,"lastname":null})"));
        QVERIFY(u);
        QCOMPARE(u->firstname, QStringLiteral("7"));
        QCOMPARE(u->lastname, QString());
        QVERIFY(!u->dataoraScadenza.isValid());
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shown");
        // A last name equal to the first name is dropped, giving "Ann ann1". With no names or
        // login the trimmed username is used. A blank first name falls back to the login before
        // the username.
        QTest::newRow("same names") << "Ann" << "Ann" << "ann1" << "" << "Ann ann1";
        QTest::newRow("first only") << "Ann" << "" << "" << "" << "Ann";
        QTest::newRow("full") << "Ann" << "Lee" << "al" << "" << "Ann Lee (al)";
        QTest::newRow("account name") << "" << "" << "" << " x " << "x";
        QTest::newRow("login name") << " " << "" << "bob" << "x" << "bob";
    }
    void displayName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, login);
        QFETCH(QString, user);
        QFETCH(QString, shown);
        QJsonObject j{{QStringLiteral("dataora_scadenza"), QStringLiteral("2030-01-01 00:00:00")},
                      {QStringLiteral("firstname"), first}, {QStringLiteral("lastname"), last},
                      {QStringLiteral("usernameLogin"), login}};
        // The username key is added only when the row has one, so the other rows test the key
        // being absent.
        if (!user.isEmpty())
            j.insert(QStringLiteral("username"), user);
        QCOMPARE(User::fromJson(j)->displayName(), shown);
    }

    void computerDefaultsAndOrder()
    {
        auto c = Computer::fromJson(obj(R"({"id_remote":"123456789","device":"PC","ram":8,"screen_width":1920})"));
        QVERIFY(c);
        // Missing description and name become empty text. activeMonitor and allowonlyviewing
        // default to "0".
        QCOMPARE(c->computerDescr, QString());
        QCOMPARE(c->computerName, QString());
        QCOMPARE(c->activeMonitor.get(), QStringLiteral("0"));
        QCOMPARE(c->allowonlyviewing, QStringLiteral("0"));
        const QJsonObject back = c->toJson();
        // This record writes back 37 keys, and screen_width is not among them even though it was
        // read.
        QCOMPARE(back.size(), 37);
        QVERIFY(!back.contains(QStringLiteral("screen_width")));
        const QString text = c->toJsonText();
        // Fields absent from the input are written as null, starting with attribute and command.
        QVERIFY(text.startsWith(QStringLiteral("{\"attribute\":null,\"command\":null,\"computer_descr\":\"\",\"name\":\"\"")));
        QVERIFY(text.endsWith(QStringLiteral("\"num_monitor\":null,\"active_monitor\":\"0\"}")));
        c->activeMonitor.set(QStringLiteral("2"));
        QCOMPARE(Computer::fromJson(c->toJson())->activeMonitor.get(), QStringLiteral("2"));
        // A string for ram, or text for screen_height, makes the whole record fail to parse.
        QVERIFY(!Computer::fromJson(obj(R"({"ram":"8"})")));
        QVERIFY(!Computer::fromJson(obj(R"({"screen_height":"big"})")));
    }

    void groupsKeepOnlyNonEmpty()
    {
        const QJsonObject reply = obj(R"({"groups":[
            {"id_group":"1","name_group":"A","computers":[{"id_remote":"111111111"}]},
            {"id_group":"2","name_group":"B","computers":[]},
            {"id_group":"3","name_group":"C","computers":[{"id_remote":"333333333"},{"id_remote":"444444444"}]}]})");
        // Group B has an empty computers array and is dropped. That leaves A and C, and C has two
        // computers.
        const auto groups = groupFromMap(reply);
        QVERIFY(groups);
        QCOMPARE(groups->size(), 2);
        QCOMPARE(groups->at(0).nameGroup.value(), QStringLiteral("A"));
        QCOMPARE(groups->at(1).computers.size(), 2);
        const QJsonObject g = groups->at(1).toJson();
        QCOMPARE(g.size(), 12);
        QCOMPARE(g.value(QStringLiteral("computers")).toArray().size(), 2);
        // A single bad computer inside a group fails the whole group list.
        QVERIFY(!groupFromMap(obj(R"({"groups":[{"computers":[{"ram":"x"}]}]})")));
    }
};

QTEST_MAIN(TestRecords)
#include "test_records.moc"
