/*
 * Looks for credentials by running a fixed table of regular expressions over the start of a text
 * and naming the first rule that fits. The table is compiled once, on first use, and shared by
 * later calls. Most rules need only a match; a rule with valueEntropy also has its captured value
 * checked by looksRandom, which relies on entropy.
 */
#include "core/secrets.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace secrets {

namespace {

// A value after a keyword such as "password=": long enough, not one character repeated
// or a word of prose ("password: forgotten"), and not a placeholder ("${TOKEN}", "<yours>").
bool looksRandom(QStringView value) {
  while (!value.isEmpty() && QStringView(u".!?)]}").contains(value.back())) value.chop(1);
  // Measured after closing punctuation is cut, so the end of a sentence adds neither length nor a
  // symbol.
  if (value.size() < 8) return false;
  if (QStringView(u"$<{%*").contains(value.front())) return false;
  bool digitOrSymbol = false;
  for (QChar c : value)
    if (!c.isLetter()) digitOrSymbol = true;
  // Letters alone need 16 characters, which drops most single words.
  if (!digitOrSymbol && value.size() < 16) return false;
  // "hunter22" has 2.75 bits per character and passes; "abab1212" has 2 and does not.
  return entropy(value) >= 2.5;
}

struct Compiled {
  QString name;
  QRegularExpression re;
  bool valueEntropy;
};

const std::vector<Compiled>& compiled() {
  static const std::vector<Compiled> all = [] {
    std::vector<Compiled> out;
    for (const Rule& rule : rules()) {
      out.push_back({rule.name, QRegularExpression(rule.pattern), rule.valueEntropy});
      out.back().re.optimize();
    }
    return out;
  }();
  return all;
}

}  // namespace

// Order decides the name: a jwt written after "token=" is reported as jwt because the password
// rule comes last. A rule with valueEntropy needs a group called "value".
const QList<Rule>& rules() {
  static const QList<Rule> all{
      {QStringLiteral("privateKey"), QStringLiteral(R"(-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY(?: BLOCK)?-----)")},
      {QStringLiteral("jwt"), QStringLiteral(R"((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]{10,}\.eyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{16,})")},
      {QStringLiteral("cloudKey"), QStringLiteral(R"((?<![A-Z0-9])(?:AKIA|ASIA)[A-Z0-9]{16}(?![A-Za-z0-9]))")},
      {QStringLiteral("github"),
       QStringLiteral(R"((?<![A-Za-z0-9])(?:gh[pousr]_[A-Za-z0-9]{36}|github_pat_[A-Za-z0-9_]{60,})(?![A-Za-z0-9]))")},
      {QStringLiteral("gitlab"), QStringLiteral(R"((?<![A-Za-z0-9])glpat-[A-Za-z0-9_-]{20,}(?![A-Za-z0-9_-]))")},
      {QStringLiteral("slack"), QStringLiteral(R"((?<![A-Za-z0-9])xox[abposr]-[0-9]+-[A-Za-z0-9-]{10,})")},
      {QStringLiteral("stripe"), QStringLiteral(R"((?<![A-Za-z0-9])(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{16,}(?![A-Za-z0-9]))")},
      {QStringLiteral("google"), QStringLiteral(R"((?<![A-Za-z0-9])AIza[0-9A-Za-z_-]{35}(?![A-Za-z0-9_-]))")},
      {QStringLiteral("password"),
       QStringLiteral(R"((?i)(?<![a-z])(?:password|passwd|pwd|passphrase|secret|token|api[_-]?key|access[_-]?key|auth[_-]?key)["']?\s*[:=]\s*["']?(?<value>[^\s"'&;,]+))"),
       true},
  };
  return all;
}

double entropy(QStringView value) {
  // Also keeps the division by n below from meeting zero.
  if (value.isEmpty()) return 0;
  QHash<char16_t, int> counts;
  for (QChar c : value) ++counts[c.unicode()];
  double bits = 0;
  const double n = double(value.size());
  for (int count : std::as_const(counts)) {
    const double p = count / n;
    bits -= p * std::log2(p);
  }
  return bits;
}

QString detect(QByteArrayView utf8) {
  if (utf8.size() > kScanBytes) {
    // If a three-byte character starts at byte 65535, the cut moves back from 65536 to 65535 and
    // drops it whole, rather than leaving a broken piece to decode.
    qsizetype cut = kScanBytes;
    while (cut > 0 && (quint8(utf8[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    utf8 = utf8.first(cut);
  }
  const QString text = QString::fromUtf8(utf8);
  for (const Compiled& rule : compiled()) {
    if (!rule.valueEntropy) {
      if (rule.re.match(text).hasMatch()) return rule.name;
      continue;
    }
    // Every match is tried, since a placeholder may come before a real value in the same text.
    QRegularExpressionMatchIterator it = rule.re.globalMatch(text);
    while (it.hasNext())
      if (looksRandom(it.next().capturedView(u"value"))) return rule.name;
  }
  return {};
}

QString detect(const Item& item) {
  if (item.Kind != kind::Text && item.Kind != kind::Link) return {};
  return detect(QByteArrayView(item.Text.bytes()));
}

}  // namespace secrets
