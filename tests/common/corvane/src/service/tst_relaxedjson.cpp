#include "support/testenvironment.h"

#include "common/corvane/src/service/relaxedjson.h"

#include <QJsonArray>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Standard JSON for the expected value; an empty text means "no document".
QJsonDocument expected(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json));
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Objects and arrays in turn, depth deep, around a member b, in the relaxed or standard form.
QByteArray nestedMixed(int depth, bool standard)
{
    QByteArray open, close;
    for (int d = 0; d < depth; ++d) {
        if (d % 2 == 0) {
            open += standard ? "{\"a\":" : "{a:";
            close.prepend(standard ? ",\"b\":true}" : ",b:T,}");
        } else {
            open += "[2,";
            close.prepend("]");
        }
    }
    return open + "\"x\"" + close;
}

// Numbers are written and read with '.' even when the C library's locale
// uses a decimal comma.
class CommaLocale
{
public:
    CommaLocale()
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.constData()); }

private:
    QByteArray m_previous;
};

} // namespace

class tst_RelaxedJson : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void write_data();
    void write();
    void writeNotFinite();
    void commandParameter();
    void roundTrip();
    void manyMembersInAnyOrder();
};

void tst_RelaxedJson::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QJsonDocument>("value");

    const QJsonDocument none;
    QTest::newRow("quoted keys keep their quotes")
        << QByteArray("{\"a\":1,\"b\":\"x\"}") << 0 << 0 << expected(R"({"\"a\"":1,"\"b\"":"x"})");
    QTest::newRow("blank before key skipped, before colon kept")
        << QByteArray("{ a :1,\n b:2}") << 0 << 0 << expected(R"({"a ":1,"b":2})");
    QTest::newRow("object trailing comma")
        << QByteArray("{a:1,}") << 0 << 0 << expected(R"({"a":1})");
    QTest::newRow("array trailing comma") << QByteArray("[1,2,]") << 0 << 0 << expected("[1,2]");
    QTest::newRow("null and nil dropped from arrays")
        << QByteArray("[1,null,2,nil,]") << 0 << 0 << expected("[1,2]");
    QTest::newRow("null members stay")
        << QByteArray("{a:nil,b:null}") << 0 << 0 << expected(R"({"a":null,"b":null})");
    QTest::newRow("repeated key keeps the last")
        << QByteArray("{a:1,a:2,}") << 0 << 0 << expected(R"({"a":2})");
    QTest::newRow("letters and words for booleans")
        << QByteArray("{a:T,b:true,c:F,d:false,}") << 0 << 0
        << expected(R"({"a":true,"b":true,"c":false,"d":false})");
    QTest::newRow("D-strings: blanks, empty, escaped comma")
        << QByteArray("{a:D x ,b:D,c:Dp\\,q,}") << 0 << 0
        << expected(R"({"a":" x ","b":"","c":"p,q"})");
    QTest::newRow("escaped colon belongs to the key")
        << QByteArray("{a\\:b:1}") << 0 << 0 << expected(R"({"a:b":1})");
    QTest::newRow("escapes and UTF-8")
        << QByteArray("[\"\\u00e9\\n\\/\\q\xc3\xa9\xf0\x9f\x98\x80\"]") << 0 << 0
        << expected("[\"\xc3\xa9\\n/q\xc3\xa9\xf0\x9f\x98\x80\"]");
    QTest::newRow("numbers read with a point")
        << QByteArray("[1.5e3,-0.25,0,]") << 0 << 0 << expected("[1500,-0.25,0]");
    QTest::newRow("BOM then array") << QByteArray("\xef\xbb\xbf[1]") << 0 << 0 << expected("[1]");
    QTest::newRow("nil before a comma") << QByteArray("[nil,]") << 0 << 0 << expected("[]");
    QTest::newRow("depth 1024") << nested(1024) << 0 << 0 << QJsonDocument::fromJson(nested(1024));
    QTest::newRow("objects and arrays 1024 deep")
        << nestedMixed(1024, false) << 0 << 0 << QJsonDocument::fromJson(nestedMixed(1024, true));

    QTest::newRow("True in an object") << QByteArray("{a:True}") << 1 << 5 << none;
    QTest::newRow("True in an array") << QByteArray("[True]") << 4 << 3 << none;
    QTest::newRow("members without comma") << QByteArray("{a:1 b:2}") << 1 << 6 << none;
    QTest::newRow("01 in an array") << QByteArray("[01]") << 4 << 3 << none;
    QTest::newRow("01 in an object") << QByteArray("{a:01}") << 1 << 5 << none;
    QTest::newRow("ends after colon") << QByteArray("{a:") << 6 << 3 << none;
    QTest::newRow("ends after comma in array") << QByteArray("[1,") << 6 << 3 << none;
    QTest::newRow("ends in a number") << QByteArray("[1") << 6 << 2 << none;
    QTest::newRow("ends after bracket") << QByteArray("[") << 3 << 1 << none;
    QTest::newRow("ends inside a key") << QByteArray("{abc") << 10 << 4 << none;
    QTest::newRow("string closes at the end") << QByteArray("{a:\"x\"") << 10 << 6 << none;
    QTest::newRow("D-string without comma") << QByteArray("{a:Dxyz}") << 10 << 8 << none;
    QTest::newRow("nil too close to the end") << QByteArray("[nil]") << 5 << 2 << none;
    QTest::newRow("misspelt word") << QByteArray("[nul1,]") << 5 << 5 << none;
    QTest::newRow("BOM alone") << QByteArray("\xef\xbb\xbf") << 5 << 1 << none;
    QTest::newRow("empty") << QByteArray() << 5 << 0 << none;
    QTest::newRow("blank") << QByteArray("  ") << 5 << 2 << none;
    QTest::newRow("not a container") << QByteArray("1") << 5 << 1 << none;
    QTest::newRow("lone minus") << QByteArray("[-]") << 7 << 2 << none;
    QTest::newRow("leading plus") << QByteArray("[+1]") << 7 << 1 << none;
    QTest::newRow("bad hex escape") << QByteArray("[\"\\u12G4\"]") << 8 << 6 << none;
    QTest::newRow("short unicode escape") << QByteArray("[\"\\u12") << 8 << 4 << none;
    QTest::newRow("overlong UTF-8") << QByteArray("[\"\xc0\x80\"]") << 9 << 2 << none;
    QTest::newRow("UTF-8 surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << 9 << 2 << none;
    QTest::newRow("depth 1025") << nested(1025) << 12 << 1025 << none;
    // 512 objects "{a:" and 512 arrays "[2," before the 1025th opening.
    QTest::newRow("objects and arrays 1025 deep")
        << nestedMixed(1025, false) << 12 << 512 * 3 + 512 * 3 + 1 << none;
    QTest::newRow("garbage after the object") << QByteArray("{a:1} x") << 14 << 6 << none;
}

void tst_RelaxedJson::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QFETCH(int, offset);
    QFETCH(QJsonDocument, value);

    QJsonParseError error;
    error.error = QJsonParseError::GarbageAtEnd;
    error.offset = -1;
    const QJsonDocument document = RelaxedJsonParser::parse(text, &error);
    QCOMPARE(int(error.error), code);
    QCOMPARE(error.offset, offset);
    if (code != 0) {
        QVERIFY(document.isNull());
    } else {
        QVERIFY(!value.isNull());
        QCOMPARE(document, value);
    }
}

void tst_RelaxedJson::write_data()
{
    QTest::addColumn<QJsonDocument>("document");
    QTest::addColumn<QByteArray>("text");

    QJsonObject numbers;
    numbers.insert(QStringLiteral("a"), 3.0);
    numbers.insert(QStringLiteral("b"), 1e20);
    numbers.insert(QStringLiteral("c"), 0.1);
    numbers.insert(QStringLiteral("d"), 0.00001);
    numbers.insert(QStringLiteral("e"), -2.5);
    numbers.insert(QStringLiteral("f"), 123456789012345678.0);
    QTest::newRow("numbers") << QJsonDocument(numbers)
                             << QByteArray("{a:3,b:1e+20,c:0.10000000000000001,"
                                           "d:1.0000000000000001e-05,e:-2.5,"
                                           "f:1.2345678901234568e+17,}");

    QJsonObject order;
    for (const char *key : { "b", "B", "ab", "a" })
        order.insert(QString::fromLatin1(key), true);
    QTest::newRow("key order, comma after every member")
        << QJsonDocument(order) << QByteArray("{B:T,a:T,ab:T,b:T,}");

    QTest::newRow("empty object") << QJsonDocument(QJsonObject()) << QByteArray("{}");
    QTest::newRow("empty array") << QJsonDocument(QJsonArray()) << QByteArray("[]");
    QTest::newRow("null document") << QJsonDocument() << QByteArray();

    QJsonArray mixed { true,
                       false,
                       QJsonValue(QJsonValue::Null),
                       QStringLiteral("x"),
                       QJsonArray { 1, 2 },
                       QJsonObject { { QStringLiteral("k"), 1 } } };
    QTest::newRow("array, no comma after the last")
        << QJsonDocument(mixed) << QByteArray("[T,F,null,\"x\",[1,2],{k:1,}]");

    QString text = QStringLiteral("a\"b\\c\n\t\x01\x1f:,/\u00e9");
    text += QChar(0xd83d); // a surrogate pair ...
    text += QChar(0xde00);
    text += QChar(0xd800); // ... and an unpaired one
    QJsonObject escaped;
    escaped.insert(QStringLiteral("k:\"y"), text);
    QTest::newRow("escaping")
        << QJsonDocument(escaped)
        << QByteArray("{k:\\\"y:\"a\\\"b\\\\c\\n\\t\\u0001\\u001f:,/\xc3\xa9\xf0\x9f\x98\x80?\",}");
}

void tst_RelaxedJson::write()
{
    QFETCH(QJsonDocument, document);
    QFETCH(QByteArray, text);
    QCOMPARE(RelaxedJsonWriter::write(document), text);
    const CommaLocale comma;
    QCOMPARE(RelaxedJsonWriter::write(document), text);
}

void tst_RelaxedJson::writeNotFinite()
{
    const QJsonArray values { std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1 };
    QCOMPARE(RelaxedJsonWriter::write(QJsonDocument(values)), QByteArray("[null,null,1]"));
}

void tst_RelaxedJson::commandParameter()
{
    CommandParameter empty;
    QVERIFY(empty.toString().isEmpty());

    // The login parameters, inserted in the order the client uses.
    CommandParameter login;
    login.insert(QStringLiteral("username"), QStringLiteral("u\u00e9"));
    login.insert(QStringLiteral("password"), QStringLiteral("p\"w"));
    login.insert(QStringLiteral("shr_name"), QString());
    QCOMPARE(login.toString(),
             QStringLiteral("{password:\"p\\\"w\",shr_name:\"\",username:\"u\u00e9\",}"));
}

void tst_RelaxedJson::roundTrip()
{
    QJsonObject inner { { QStringLiteral("n"), 0.1 },
                        { QStringLiteral("s"), QStringLiteral("a,b\"c") } };
    QJsonObject object { { QStringLiteral("list"), QJsonArray { 1, QStringLiteral("x"), inner } },
                         { QStringLiteral("flag"), false },
                         { QStringLiteral("nothing"), QJsonValue(QJsonValue::Null) },
                         { QStringLiteral("big"), -1.5e300 },
                         { QStringLiteral("empty"), QJsonObject() } };
    const QByteArray text = RelaxedJsonWriter::write(QJsonDocument(object));
    const CommaLocale comma;
    QJsonParseError error;
    QCOMPARE(RelaxedJsonParser::parse(text, &error), QJsonDocument(object));
    QCOMPARE(error.error, QJsonParseError::NoError);
}

void tst_RelaxedJson::manyMembersInAnyOrder()
{
    // Keys of both cases, digits, non-ASCII and prefixes of each other, scrambled, some given
    // twice: the object is the one the same members make in key order, the later value kept.
    const QStringList stems { QStringLiteral("a"),      QStringLiteral("B"),
                              QStringLiteral("ab"),     QStringLiteral("\u00e9"),
                              QStringLiteral("\u4e2d"), QStringLiteral("Z9") };
    QVector<QPair<QString, int>> members;
    for (int i = 0; i < 3000; ++i)
        members.append({ stems.at(i % stems.size()) + QString::number(i / 7), i });
    std::mt19937 random(3);
    std::shuffle(members.begin(), members.end(), random);
    QByteArray text("{");
    QJsonObject want;
    for (const auto &member : qAsConst(members)) {
        text += member.first.toUtf8() + ':' + QByteArray::number(member.second) + ',';
        want.insert(member.first, member.second);
    }
    text += '}';
    QJsonParseError error;
    const QJsonObject got = RelaxedJsonParser::parse(text, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(got.size(), want.size());
    QCOMPARE(got.keys(), want.keys());
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        QCOMPARE(got.value(it.key()), it.value());
    QVERIFY(got.contains(QStringLiteral("\u4e2d3")));
    QVERIFY(!got.contains(QStringLiteral("\u4e2d")));
}

ZORBIX_TEST_MAIN(tst_RelaxedJson)
#include "tst_relaxedjson.moc"
