#pragma once
// The excluded applications as rows, in stored order, one per entry and kept per entry
// (by excludedKey) while it stays: the application's name, on one line, and its Remove
// link.

#include "core/excludedapps.h"

#include "ui/prefs/watches.h"

#include <QHash>
#include <QWidget>
#include <memory>

class PageBuilder;
class QVBoxLayout;
class prefsState;

class ExcludedList : public QWidget {
  Q_OBJECT
public:
  ExcludedList(PageBuilder& builder, QWidget* parent);

  // The name a row shows: the Name, else the ID, else the Path.
  static QString shownName(const ExcludedApp& app);

private:
  struct Row {
    QWidget* widget = nullptr;
    QWidget* remove = nullptr;  // the row's Remove link
    std::shared_ptr<Watches> watches;  // the row's colours and texts
  };
  void sync(const QList<ExcludedApp>& apps);
  Row makeRow(const ExcludedApp& app);

  prefsState& m_state;
  QVBoxLayout* m_layout;
  QHash<QString, Row> m_rows;
};
