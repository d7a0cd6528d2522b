// The credential rules: each with copies it must catch and near misses it must let pass,
// and the ordinary copies (links, identifiers, digests, prose) that no rule may take.

#include "core/secrets.h"

#include <QTest>
#include <QThread>
#include <memory>

class TestSecrets : public QObject {
  Q_OBJECT
private slots:
  void detect_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rule");
    const QString none;
    // Key blocks.
    QTest::newRow("rsa key") << "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----" << "privateKey";
    QTest::newRow("openssh key") << "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk=" << "privateKey";
    QTest::newRow("pkcs8 key") << "  -----BEGIN PRIVATE KEY-----\nMIIE" << "privateKey";
    QTest::newRow("encrypted key") << "-----BEGIN ENCRYPTED PRIVATE KEY-----" << "privateKey";
    QTest::newRow("pgp key") << "-----BEGIN PGP PRIVATE KEY BLOCK-----" << "privateKey";
    QTest::newRow("public key") << "-----BEGIN PUBLIC KEY-----\nMIIBIjAN" << none;
    QTest::newRow("certificate") << "-----BEGIN CERTIFICATE-----\nMIIDdzCC" << none;
    // Web tokens.
    QTest::newRow("jwt") << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U" << "jwt";
    QTest::newRow("bearer jwt") << "Authorization: Bearer eyJhbGciOiJSUzI1NiJ9.eyJpc3MiOiJhY2NvdW50cyJ9.c2lnbmF0dXJlLXBhcnQtaGVyZQ" << "jwt";
    QTest::newRow("two parts only") << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0" << none;
    QTest::newRow("base64 json") << "eyJuYW1lIjoiYm9iIn0=" << none;
    // Cloud access key ids.
    QTest::newRow("access key id") << "AKIAIOSFODNN7EXAMPLE" << "cloudKey";
    QTest::newRow("temporary key id") << "aws_access_key_id = ASIAY34FZKBOKMUTVV7A" << "cloudKey";
    QTest::newRow("key id too short") << "AKIAIOSFODNN7EXAMPL" << none;
    QTest::newRow("key id in a word") << "XAKIAIOSFODNN7EXAMPLE" << none;
    // Prefixed tokens.
    QTest::newRow("github classic") << "ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789" << "github";
    QTest::newRow("github app") << "token ghs_16C7e42F292c6912E7710c838347Ae178B4a in use" << "github";
    QTest::newRow("github fine-grained") << "github_pat_11ABCDEFG0123456789abc_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123" << "github";
    QTest::newRow("github short") << "ghp_AbCdEfGhIjKl" << none;
    QTest::newRow("gitlab") << "glpat-xYz12AbCdEfGhIjKlMnOp" << "gitlab";
    QTest::newRow("gitlab short") << "glpat-xYz12" << none;
    QTest::newRow("slack bot") << "xoxb-123456789012-1234567890123-AbCdEfGhIjKlMnOpQrStUvWx" << "slack";
    QTest::newRow("slack word") << "xoxb-team" << none;
    QTest::newRow("stripe secret") << "sk_live_4eC39HqLyjWDarjtT1zdp7dc" << "stripe";
    QTest::newRow("stripe restricted") << "rk_test_51H8abcdEFGHijklMNOP" << "stripe";
    QTest::newRow("stripe publishable") << "pk_live_4eC39HqLyjWDarjtT1zdp7dc" << none;
    QTest::newRow("google") << "AIzaSyDaGmWKa4JsXZ-HjGw7ISLn_3namBGewQe" << "google";
    QTest::newRow("google short") << "AIzaSyDaGmWKa4JsXZ" << none;
    // Assignments: the keyword, then a value that looks chosen at random.
    QTest::newRow("password=") << "password=Tr0ub4dor&3" << "password";
    QTest::newRow("env token") << "export GITHUB_TOKEN=9f8e7d6c5b4a39281706" << "password";
    QTest::newRow("json password") << R"({"user":"ann","password":"s3cr3t!Pw"})" << "password";
    QTest::newRow("yaml api key") << "api_key: 7hG2kLq9ZxW4" << "password";
    QTest::newRow("passphrase long words") << "passphrase = correcthorsebatterystaple" << "password";
    QTest::newRow("url token") << "https://example.com/reset?token=Zk29Xq7LmA0pQw" << "password";
    QTest::newRow("placeholder") << "password=${DB_PASSWORD}" << none;
    QTest::newRow("angle placeholder") << "token: <your token here>" << none;
    QTest::newRow("masked") << "password: ********" << none;
    QTest::newRow("repeated") << "password=xxxxxxxxxxxx" << none;
    QTest::newRow("short value") << "pwd=abc1" << none;
    QTest::newRow("prose word") << "Password: Forgotten." << none;
    QTest::newRow("prose") << "Please reset your password: it expired yesterday." << none;
    QTest::newRow("tokenizer") << "tokenizer: bert-base-uncased" << none;
    QTest::newRow("keyword inside word") << "mytoken=Zk29Xq7LmA0pQw" << none;
    // Ordinary copies.
    QTest::newRow("link") << "https://www.example.org/articles/2026/03/a-long-slug-with-words?page=2&sort=desc" << none;
    QTest::newRow("link with id") << "https://docs.example.com/v1/objects/AbC123xYz789qRsT" << none;
    QTest::newRow("uuid") << "550e8400-e29b-41d4-a716-446655440000" << none;
    QTest::newRow("sha256") << "306f89347195cc05509ddca47462e259aac6fd01943d2557004ea6f26370cd58" << none;
    QTest::newRow("git commit") << "commit e418db9c2f1a7b3d4e5f60718293a4b5c6d7e8f9" << none;
    QTest::newRow("base64 blob") << "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk" << none;
    QTest::newRow("prose tokens") << "The tokens are shared between the two lists, and the secret is kept." << none;
    QTest::newRow("code") << "if (password.length < 8) { return error; }" << none;
    QTest::newRow("colour") << "#2563eb" << none;
  }
  void detect() {
    QFETCH(QString, text);
    QFETCH(QString, rule);
    QCOMPARE(secrets::detect(QByteArrayView(text.toUtf8())), rule);
  }

  // Only the start of a long text is looked at, and the cut never splits a character.
  void scanLimit() {
    const QByteArray token = "ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789";
    const QByteArray pad(secrets::kScanBytes - token.size(), ' ');
    QCOMPARE(secrets::detect(pad + token), QStringLiteral("github"));
    QCOMPARE(secrets::detect(pad + " " + token), QString());
    QByteArray accents;
    while (accents.size() < secrets::kScanBytes + 8) accents += "é";
    QCOMPARE(secrets::detect(accents.mid(1)), QString());  // odd: the cut lands mid-character
  }

  // Only text kinds are looked at.
  void itemKinds() {
    Item item;
    item.Text = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
    for (const QString& k : {kind::Text, kind::Link}) {
      item.Kind = k;
      QCOMPARE(secrets::detect(item), QStringLiteral("cloudKey"));
    }
    item.Kind = kind::Files;
    QCOMPARE(secrets::detect(item), QString());
  }

  // The scan runs on worker threads that end (a pool's idle ones, at each wait for it): a
  // thread that matched patterns must end cleanly, and the process after it. Windows builds
  // once corrupted memory here and hung at exit.
  void threadsThatEnd() {
    for (int round = 0; round < 3; ++round) {
      std::vector<std::unique_ptr<QThread>> threads;
      std::atomic<int> found = 0;
      for (int i = 0; i < 4; ++i) {
        threads.emplace_back(QThread::create([&found] {
          if (secrets::detect(QByteArrayView("key ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789")) == u"github") ++found;
        }));
        threads.back()->start();
      }
      for (auto& t : threads) QVERIFY(t->wait(10000));
      QCOMPARE(found.load(), 4);
    }
  }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
