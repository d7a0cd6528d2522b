#include "core/item.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

QString newID() {
  quint32 words[2];
  QRandomGenerator::system()->fillRange(words);
  const QByteArray random = QByteArray(reinterpret_cast<const char*>(words), 6).toHex();
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
  return stamp + u'-' + QLatin1String(random);
}

QString hashOf(const QString& kindWord, const QByteArray& payload) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(kindWord.toUtf8());
  h.addData(QByteArrayView("\0", 1));
  h.addData(payload);
  return QString::fromLatin1(h.result().toHex());
}
