// The trust in an update manifest: the build's key, the detached Ed25519 signature over
// the exact bytes, the manifest's fields, and which releases are offered.

#include "app/updates/manifest.h"
#include "app/updates/signature.h"
#include "support/testcrypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Tests the steps between a downloaded manifest and an offer, each by itself and without network
// or files: parsing the key, verifying the signature, parsing the fields, and comparing the
// version, minimum and platform with the running build. The cases start from one valid set of
// fields or one good signature and change a single thing, so a refusal has one possible cause.
// Signing keys are generated in the tests, and a second signer plays the stranger. Error texts are
// matched by fragment, and an empty expected error means the input must be accepted.
QJsonObject validFields() {
  return QJsonObject{{"version", "2.0.0"},
                     {"platform", "linux-amd64"},
                     {"url", "https://example.org/vellumbox/updates/vellumbox-2.0.0"},
                     {"sha256", QString(64, u'a')},
                     {"size", 1234},
                     {"notes", "Faster search."},
                     {"minimumVersion", "1.0.0"}};
}

// The signature covers bytes, not JSON values, so signing and verifying must use the same output.
// Compact form adds no whitespace.
QByteArray bytesOf(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

class TestUpdateFeed : public QObject {
  Q_OBJECT

private slots:
  // A key must decode to 32 bytes, and the rows with 31 and 33 bytes sit just on either side of
  // that.
  void publicKey_data() {
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("accepted");
    testcrypto::Signer signer;
    QTest::newRow("a real key") << signer.publicBase64() << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("all zeros") << QString::fromLatin1(QByteArray(32, '\0').toBase64()) << false;
    QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64()) << false;
    QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64()) << false;
    QTest::newRow("not Base64") << QStringLiteral("not a key at all, not even close to one!!!!") << false;
  }
  void publicKey() {
    QFETCH(QString, base64);
    QFETCH(bool, accepted);
    const Result<QByteArray> key = updates::parsePublicKey(base64);
    QCOMPARE(key.ok(), accepted);
    // The size is read only for an accepted key, because a refused one has no value to look at.
    if (accepted) QCOMPARE(key.value().size(), 32);
  }

  // Only the key's own signature over these very bytes is valid.
  void signature() {
    testcrypto::Signer signer;
    testcrypto::Signer stranger;
    const QByteArray manifest = bytesOf(validFields());
    const QByteArray good = updates::parseSignature(signer.signBase64(manifest)).value();
    QVERIFY(updates::signatureValid(manifest, good, signer.publicKey()));

    QByteArray changed = manifest;
    // Only the first "2.0.0" is touched, turning it into "3.0.0". QJsonObject writes its keys in
    // sorted order, so that is the one in url, which comes before version.
    changed[changed.indexOf("2.0.0")] = '3';
    QVERIFY(!updates::signatureValid(changed, good, signer.publicKey()));
    // A trailing space leaves the JSON's meaning unchanged but not its bytes, so the signature
    // must fail.
    QVERIFY(!updates::signatureValid(manifest + ' ', good, signer.publicKey()));
    QVERIFY(!updates::signatureValid(manifest, good, stranger.publicKey()));
    QByteArray flipped = good;
    // Flips the lowest bit of one byte and keeps the length at 64.
    flipped[10] = char(flipped[10] ^ 1);
    QVERIFY(!updates::signatureValid(manifest, flipped, signer.publicKey()));
    // One byte short of 64: signatureValid has to refuse a wrong length itself, even when
    // parseSignature was not called first.
    QVERIFY(!updates::signatureValid(manifest, good.left(63), signer.publicKey()));

    // Eight Base64 characters with one pad hold only five bytes, so this fails on length, while
    // the next line fails as Base64.
    QVERIFY(!updates::parseSignature("c2hvcnQ=").ok());
    QVERIFY(!updates::parseSignature("!!").ok());
  }

  // Each row names one field and its new value; an undefined value removes the field. Notes and
  // minimumVersion may be missing, but a wrong type or form in them is still an error.
  void manifestFields_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");  // undefined: left out
    QTest::addColumn<QString>("error");     // empty: accepted
    QTest::newRow("all valid") << "notes" << QJsonValue("Faster search.") << QString();
    QTest::newRow("no notes") << "notes" << QJsonValue(QJsonValue::Undefined) << QString();
    QTest::newRow("no minimum") << "minimumVersion" << QJsonValue(QJsonValue::Undefined) << QString();
    QTest::newRow("no version") << "version" << QJsonValue(QJsonValue::Undefined)
                                << "\"version\" is not a text";
    QTest::newRow("version with a suffix")
        << "version" << QJsonValue("2.0.0-beta") << "\"version\" is not a version";
    // Five numeric parts are too many, though each is a valid number.
    QTest::newRow("version with five parts")
        << "version" << QJsonValue("1.2.3.4.5") << "\"version\" is not a version";
    QTest::newRow("version as a number") << "version" << QJsonValue(2) << "\"version\" is not a text";
    QTest::newRow("plain HTTP address")
        << "url" << QJsonValue("http://example.org/v") << "\"url\" is not an HTTPS";
    QTest::newRow("address without host") << "url" << QJsonValue("https:///v") << "\"url\" is not an HTTPS";
    QTest::newRow("short hash") << "sha256" << QJsonValue(QString(63, u'a')) << "\"sha256\" is not 64 hex";
    // The length is right here, but g is the first letter past the hex digits.
    QTest::newRow("hash not hex") << "sha256" << QJsonValue(QString(64, u'g')) << "\"sha256\" is not 64 hex";
    QTest::newRow("size zero") << "size" << QJsonValue(0) << "\"size\" is not a positive whole";
    QTest::newRow("size fractional") << "size" << QJsonValue(1.5) << "\"size\" is not a positive whole";
    QTest::newRow("size as text") << "size" << QJsonValue("1234") << "\"size\" is not a positive whole";
    // 1e12 is a positive whole number, so it passes the earlier size rule and fails against the
    // limit of 1 << 20 = 1048576 given to parseManifest.
    QTest::newRow("size over the limit") << "size" << QJsonValue(1e12) << "\"size\" is over the limit";
    QTest::newRow("notes not text") << "notes" << QJsonValue(3) << "\"notes\" is not a text";
    QTest::newRow("bad minimum") << "minimumVersion" << QJsonValue("one")
                                 << "\"minimumVersion\" is not a version";
  }
  void manifestFields() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    QJsonObject fields = validFields();
    if (value.isUndefined())
      fields.remove(key);
    else
      fields.insert(key, value);
    const Result<updates::Manifest> m = updates::parseManifest(bytesOf(fields), 1 << 20);
    QCOMPARE(m.ok(), error.isEmpty());
    if (!error.isEmpty()) {
      QVERIFY2(m.error().message().contains(error), qPrintable(m.error().message()));
    } else {
      QCOMPARE(m.value().size, 1234);
      // The 64 letters a are read as hex pairs, giving 32 bytes of 0xaa.
      QCOMPARE(m.value().sha256, QByteArray(32, char(0xaa)));
    }
  }

  // The first text is cut off and cannot be parsed; the second is valid JSON, but its root is an
  // array and not an object.
  void notJson() {
    QVERIFY(!updates::parseManifest("{\"version\": ", 100).ok());
    QVERIFY(!updates::parseManifest("[1, 2]", 100).ok());
  }

  // An empty minimum means that the release sets none, and an empty error means that it is
  // offered.
  void offered_data() {
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("error");
    QTest::newRow("newer") << "1.4.0"
                           << ""
                           << "linux-amd64"
                           << "1.3.9"
                           << "";
    // The parts are compared as numbers, 10 against 9. As text, "1.10.0" would sort before "1.9.0"
    // and the release would be missed.
    QTest::newRow("newer by number, not text") << "1.10.0"
                                               << ""
                                               << "linux-amd64"
                                               << "1.9.0"
                                               << "";
    // A missing part counts as zero, so 1.4 equals 1.4.0 and is not offered again.
    QTest::newRow("a trailing zero is equal") << "1.4"
                                              << ""
                                              << "linux-amd64"
                                              << "1.4.0"
                                              << "is not newer";
    QTest::newRow("equal") << "1.4.0"
                           << ""
                           << "linux-amd64"
                           << "1.4.0"
                           << "version 1.4.0 is not newer than 1.4.0";
    QTest::newRow("older") << "1.3.0"
                           << ""
                           << "linux-amd64"
                           << "1.4.0"
                           << "version 1.3.0 is not newer than 1.4.0";
    // The minimum is inclusive: a build at exactly 1.4.0 may take a release that needs 1.4.0.
    QTest::newRow("minimum met") << "2.0.0"
                                 << "1.4.0"
                                 << "linux-amd64"
                                 << "1.4.0"
                                 << "";
    QTest::newRow("minimum not met") << "2.0.0"
                                     << "1.5.0"
                                     << "linux-amd64"
                                     << "1.4.0"
                                     << "needs at least version 1.5.0";
    // The version alone would be accepted, so the platform is the only reason to refuse.
    QTest::newRow("other platform") << "2.0.0"
                                    << ""
                                    << "windows-amd64"
                                    << "1.4.0"
                                    << "the manifest is for windows-amd64, not linux-amd64";
  }
  void offered() {
    QFETCH(QString, release);
    QFETCH(QString, minimum);
    QFETCH(QString, platform);
    QFETCH(QString, current);
    QFETCH(QString, error);
    // Only the fields that decide an offer are set. The address, hash and size stay at their
    // defaults and must not affect the answer.
    updates::Manifest m;
    m.version = release;
    m.minimumVersion = minimum;
    m.platform = platform;
    const Error why = updates::offerable(m, current, QStringLiteral("linux-amd64"));
    QCOMPARE(why.isError(), !error.isEmpty());
    // An Error that is true is the reason for not offering the release; without one there is no
    // message to compare.
    if (why) QVERIFY2(why.message().contains(error), qPrintable(why.message()));
  }
};

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "test_updatefeed.moc"
